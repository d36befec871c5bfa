# SPDX-License-Identifier: GPL-3.0-or-later
# Frame times of the editor on a skin of the product's size, headless.
zindra_bench(editor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_bench.cpp
             DEPS zindra_controls zindra_skin zindra_editor)
zindra_embed_resources(TARGET editor_bench
                       FILES ${PROJECT_SOURCE_DIR}/tests/fixtures/DejaVuSansMono.ttf)
