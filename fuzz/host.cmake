# SPDX-License-Identifier: GPL-3.0-or-later
# A random host driving a Zindra effect created in-process through
# VSTPluginMain: dispatcher opcodes, parameters, programs, chunks, MIDI,
# blocks of any samples, rate changes and a headless editor.
zindra_fuzzer(host SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_fuzz.cpp
                           ${PROJECT_SOURCE_DIR}/plugin/VSTPluginMain.cpp
              DEPS zindra_plugin zindra_editor)
foreach(target host fuzz_replay_host)
  if(TARGET ${target})
    zindra_embed_plugin_resources(${target})
  endif()
endforeach()
if(TARGET host)
  # The embedded PNG images are fixed bytes: following the decoder's branches
  # teaches this fuzzer nothing, yet with coverage tracing they cost most of
  # every editor opening. The decoder keeps its sanitizers.
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/editor/KPngDecoder.cpp
               DIRECTORY ${PROJECT_SOURCE_DIR}/editor
               APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()
