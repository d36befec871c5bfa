# SPDX-License-Identifier: GPL-3.0-or-later
# Embedded files: each file becomes a generated C++ source holding its bytes
# and one static initialiser that registers it in the resource registry
# (xp/EmbeddedResource.h) under its file name when the module loads.
#
#   zindra_embed_resources(TARGET <target> FILES <file>...)
#
# TARGET must be an executable, a shared or module library, or an OBJECT
# library: the generated sources are compiled into it directly. A static
# library would not do, because the linker drops objects nothing refers to,
# and with them their initialisers. The target is linked with zindra_xp.
#
# The sources are generated at build time (this file run in script mode), so
# editing an embedded file regenerates its source. Each array ends in one
# extra zero byte, not counted in the size.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: -DINPUT=<file> -DOUTPUT=<source> -DNAME=<registered name>
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # 24 bytes a line keeps the generated source readable for compilers and diffs.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 24 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME}; do not edit.
#include \"xp/EmbeddedResource.h\"

namespace
{
const uint8_t kBytes[] = {
${bytes}0x00};

const XP::EmbeddedResource kRecord = {\"${NAME}\", ${size}, kBytes};

struct Registration
{
    Registration() { XP::registerEmbeddedResource(&kRecord); }
} const kRegistration;
} // namespace
")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(ZINDRA_RESOURCES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(zindra_embed_resources)
  cmake_parse_arguments(ARG "" "TARGET" "FILES" ${ARGN})
  if(NOT ARG_TARGET OR NOT TARGET ${ARG_TARGET})
    message(FATAL_ERROR "zindra_embed_resources: TARGET must name an existing target")
  endif()
  get_target_property(type ${ARG_TARGET} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
    message(FATAL_ERROR "zindra_embed_resources: ${ARG_TARGET} is a ${type}; "
                        "embed into the executable or module itself, or an OBJECT library")
  endif()
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/embedded/${ARG_TARGET})
  set(sources)
  foreach(file ${ARG_FILES})
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER "${name}" id)
    set(out ${outdir}/${id}.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${path} -DOUTPUT=${out} -DNAME=${name}
              -P ${ZINDRA_RESOURCES_SCRIPT}
      DEPENDS ${path} ${ZINDRA_RESOURCES_SCRIPT}
      COMMENT "Embedding ${name}"
      VERBATIM)
    list(APPEND sources ${out})
  endforeach()
  target_sources(${ARG_TARGET} PRIVATE ${sources})
  target_include_directories(${ARG_TARGET} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_TARGET} PRIVATE zindra_xp)
endfunction()
