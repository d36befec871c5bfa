# SPDX-License-Identifier: GPL-3.0-or-later
# The zindra command's signal work: rate conversion, pitch detection, the intonation report.
zindra_bench(tools_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools_bench.cpp DEPS zindra_host)
