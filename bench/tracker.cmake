# SPDX-License-Identifier: GPL-3.0-or-later
# Cost of the pitch tracker per input sample.
zindra_bench(tracker_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracker_bench.cpp DEPS zindra_engine)
