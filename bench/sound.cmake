# SPDX-License-Identifier: GPL-3.0-or-later
# The engine over a raw file in either detection, for the sound benchmark
# (bench/sound/run.py).
add_executable(zindra_render ${CMAKE_CURRENT_LIST_DIR}/sound/render.cpp)
target_include_directories(zindra_render PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zindra_render PRIVATE zindra_engine)

# The planted faults of the benchmark's centre figures (run.py --self-check):
# aubio grades, so it runs under the system's Python with the Debian
# packages, and is skipped where they are missing.
find_program(ZINDRA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(ZINDRA_SYSTEM_PYTHON)
  add_test(NAME sound_bench_self_check
           COMMAND ${ZINDRA_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/sound/run.py --self-check)
  set_tests_properties(sound_bench_self_check PROPERTIES LABELS unit TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
