# The CLAP process path through the built Zindra.clap (clap_entry, the
# plug-in's process in 512-sample blocks) next to the engine alone.
zindra_bench(clap_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clap_bench.cpp
             DEPS zindra_engine ${CMAKE_DL_LIBS})
target_compile_definitions(clap_bench PRIVATE ZINDRA_CLAP_MODULE="$<TARGET_FILE:ZindraClap>")
add_dependencies(clap_bench ZindraClap)
