# SPDX-License-Identifier: GPL-3.0-or-later
# The CLAP process path through the built Zindra.clap (clap_entry, the
# plug-in's process in 512-sample blocks) next to the engine alone.
zindra_plugin_runs(clap_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clap_bench.cpp)
