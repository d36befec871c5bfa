# SPDX-License-Identifier: GPL-3.0-or-later
# Frame times of the product's editor on the shipped skin, headless: the
# incremental pass a new pitch-graph column causes, and a full repaint; the
# LV2 and CLAP editor's opening and graph frame.
if(TARGET zindra_plugin)
  zindra_bench(product_editor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_editor.cpp
               DEPS zindra_plugin zindra_editor_host zindra_controls zindra_skin zindra_editor)
  zindra_embed_plugin_resources(product_editor_bench)
  zindra_embed_editor_host_resources(product_editor_bench)
endif()
