# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 plug-in's atom-sequence reader, and a whole instance, over arbitrary sequences.
zindra_fuzzer(atomseq SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomseq_fuzz.cpp DEPS zindra_lv2)
