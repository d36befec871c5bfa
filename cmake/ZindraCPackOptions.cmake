# Read by cpack for each generator: the Debian package installs under /usr, the tarball's
# paths start at its own folder (bin/, lib/, share/) so it unpacks into any prefix.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
endif()
