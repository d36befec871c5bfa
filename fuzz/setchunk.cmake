# SPDX-License-Identifier: GPL-3.0-or-later
# setChunk with arbitrary bytes and sizes, bank and preset chunks.
zindra_fuzzer(setchunk SOURCES ${CMAKE_CURRENT_LIST_DIR}/setchunk_fuzz.cpp DEPS zindra_framework)
