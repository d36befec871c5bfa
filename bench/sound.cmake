# SPDX-License-Identifier: GPL-3.0-or-later
# The engine over a raw file in either detection, for the sound benchmark
# (bench/sound/run.py).
add_executable(zindra_render ${CMAKE_CURRENT_LIST_DIR}/sound/render.cpp)
target_include_directories(zindra_render PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zindra_render PRIVATE zindra_engine)
