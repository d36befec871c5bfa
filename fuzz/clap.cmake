# SPDX-License-Identifier: GPL-3.0-or-later
# A random CLAP host driving a Zindra CLAP plug-in created in-process through
# clap_entry: lifecycle calls in any order, blocks with events of any shape,
# flush, state streams cut and mutated, texts.
zindra_fuzzer(clap SOURCES ${CMAKE_CURRENT_LIST_DIR}/clap_fuzz.cpp
                           ${PROJECT_SOURCE_DIR}/clap/ZindraClapEntry.cpp
              DEPS zindra_clap)
