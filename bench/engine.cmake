# SPDX-License-Identifier: GPL-3.0-or-later
# Cost of the correction engine per sample and its realtime factor.
zindra_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp DEPS zindra_engine)
# One pass of the engine for counting instructions under callgrind.
zindra_bench(engine_count SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_count.cpp DEPS zindra_engine)
