# The whole plug-in path through the built Zindra.so (the record's
# processReplacing in 512-sample blocks) and through the built ZindraLv2.so
# (the descriptor's run) next to the engine alone on the same voice, and the
# module's start-up time.
pkg_check_modules(PLUGIN_BENCH_LV2 REQUIRED IMPORTED_TARGET lv2)
pkg_check_modules(PLUGIN_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
zindra_bench(plugin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugin_bench.cpp
             DEPS zindra_engine PkgConfig::PLUGIN_BENCH_SNDFILE PkgConfig::PLUGIN_BENCH_LV2
                  ${CMAKE_DL_LIBS})
target_compile_definitions(plugin_bench PRIVATE ZINDRA_MODULE_PATH="$<TARGET_FILE:Zindra>"
                                                ZINDRA_LV2_MODULE_PATH="$<TARGET_FILE:ZindraLv2>")
add_dependencies(plugin_bench Zindra ZindraLv2)
