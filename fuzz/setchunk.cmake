# setChunk with arbitrary bytes and sizes, bank and preset chunks.
zindra_fuzzer(setchunk_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/setchunk.cpp DEPS zindra_framework)
