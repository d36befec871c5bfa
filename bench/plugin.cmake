# SPDX-License-Identifier: GPL-3.0-or-later
# The whole plug-in path through the built Zindra.so (the record's
# processReplacing in 512-sample blocks) and through the built ZindraLv2.so
# (the descriptor's run) next to the engine alone on the same voice, and the
# module's start-up time; plugin_count, one pass of one path for counting
# instructions under callgrind (scripts/count-plugin-paths.sh).
zindra_plugin_runs(plugin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugin_bench.cpp)
zindra_plugin_runs(plugin_count SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugin_count.cpp)
