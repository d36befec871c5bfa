# SPDX-License-Identifier: GPL-3.0-or-later
# Cost of the canvas primitives a drawing pass uses, headless.
zindra_bench(canvas_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_bench.cpp DEPS zindra_editor)
zindra_embed_resources(TARGET canvas_bench
                       FILES ${PROJECT_SOURCE_DIR}/tests/fixtures/DejaVuSansMono.ttf)
