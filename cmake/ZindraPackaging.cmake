# The packages users install: `cpack` (./build.sh package) makes a Debian package and a
# tarball from the install rules. Both put, under their prefix (/usr for the Debian
# package), the three formats in lib/vst, lib/lv2 and lib/clap, zindra in bin, and the
# README and the licence in share/doc/zindra.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION share/doc/zindra)

set(CPACK_PACKAGE_NAME zindra)
set(CPACK_PACKAGE_VENDOR "Kovra")
set(CPACK_PACKAGE_CONTACT "Kovra <zindra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "real-time pitch correction plug-in (VST 2.4, LV2, CLAP) and its zindra command")
set(CPACK_PACKAGE_DESCRIPTION
    "Zindra corrects the pitch of a voice towards the notes of a scale, or towards the notes\n"
    "of a MIDI part. The package holds the plug-in in the VST 2.4, LV2 and CLAP formats\n"
    "and the zindra command, which runs it over sound files and reports the intonation\n"
    "of a take.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB;TGZ")
# The tarball unpacks into one folder holding bin/, lib/ and share/, for any prefix.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_FILE_NAME "zindra-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plots and the editor's text need a font; any sans-serif one does.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/ZindraCPackOptions.cmake)
include(CPack)
