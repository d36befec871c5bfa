# SPDX-License-Identifier: GPL-3.0-or-later
# The line and token readers over arbitrary bytes.
zindra_fuzzer(readers SOURCES ${CMAKE_CURRENT_LIST_DIR}/readers_fuzz.cpp DEPS zindra_xp)
