# SPDX-License-Identifier: GPL-3.0-or-later
# Small helpers shared by every folder's CMakeLists.txt.

# zindra_library(NAME SOURCES ... [DEPS ...])
# A static library for one source folder. Its headers are included from the
# project root ("framework/PtrList.h").
function(zindra_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
  else()
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
  endif()
endfunction()

# zindra_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [LOCKS ...] [PREFIX text])
# A GoogleTest executable whose cases CTest discovers one by one. LOCKS names
# CTest resource locks (x11_screen for tests that use the shared X pointer).
function(zindra_test name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;DEPS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE ZINDRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             ZINDRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  set(locks)
  if(ARG_LOCKS)
    set(locks RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
  # PREFIX tells apart executables whose cases share names (the fuzz replays).
  set(prefix)
  if(ARG_PREFIX)
    set(prefix TEST_PREFIX "${ARG_PREFIX}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${prefix}
                       PROPERTIES LABELS "${labels}" ${locks})
endfunction()

# zindra_test_folder(PREFIX DEPS ...)
# One test executable per *_test.cpp file of the calling folder, named
# PREFIX_<file>, so that one file's cases build and run on their own.
function(zindra_test_folder prefix)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    zindra_test(${prefix}_${base} SOURCES ${src} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS})
  endforeach()
endfunction()
