# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory per Zindra effect with the editor closed, open headless and
# open in an X window, and its growth over repeated openings. Not a timing
# benchmark: scripts/measure-memory.sh runs it and prints the figures.
if(TARGET zindra_plugin)
  pkg_check_modules(MEMORY_PROBE_X11 REQUIRED IMPORTED_TARGET x11)
  zindra_bench(memory_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_probe.cpp
               ${PROJECT_SOURCE_DIR}/plugin/VSTPluginMain.cpp
               DEPS zindra_plugin PkgConfig::MEMORY_PROBE_X11)
  zindra_embed_plugin_resources(memory_probe)
endif()
