# SPDX-License-Identifier: GPL-3.0-or-later
# The skin builder over arbitrary text, each skin that builds drawn headless
# and fed mouse events. The fixture font is embedded for "InstallTTF".
zindra_fuzzer(skin SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_fuzz.cpp DEPS zindra_controls zindra_skin zindra_editor)
foreach(target skin fuzz_replay_skin)
  if(TARGET ${target})
    zindra_embed_resources(TARGET ${target} FILES ${PROJECT_SOURCE_DIR}/tests/fixtures/DejaVuSansMono.ttf)
  endif()
endforeach()
