# SPDX-License-Identifier: GPL-3.0-or-later
# The preset text loader (and the same bytes as state chunks) over arbitrary text.
zindra_fuzzer(presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets_fuzz.cpp DEPS zindra_framework)
