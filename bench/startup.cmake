# SPDX-License-Identifier: GPL-3.0-or-later
# From dlopen of Zindra.so to the first processed block (a fresh process per
# measurement), and the time to open the editor (the VST module's, and the LV2
# and CLAP editor), headless and in an X window.
if(TARGET zindra_plugin)
  pkg_check_modules(STARTUP_BENCH_X11 REQUIRED IMPORTED_TARGET x11)
  zindra_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
               ${PROJECT_SOURCE_DIR}/plugin/VSTPluginMain.cpp
               DEPS zindra_plugin zindra_editor_host PkgConfig::STARTUP_BENCH_X11
                    ${CMAKE_DL_LIBS})
  zindra_embed_plugin_resources(startup_bench)
  zindra_embed_editor_host_resources(startup_bench)
  target_compile_definitions(startup_bench PRIVATE ZINDRA_MODULE_PATH="$<TARGET_FILE:Zindra>")
  add_dependencies(startup_bench Zindra)
endif()
