# The exported API, engine start-up and shut-down, the named-FIFO link and
# the engine's command server; the exports an older interface keeps, with
# their fixed results (api_stubs.cpp).
set(kv_api_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(castkit PRIVATE
  ${kv_api_dir}/engine_start.cpp
  ${kv_api_dir}/api_video.cpp
  ${kv_api_dir}/api_outputs.cpp
  ${kv_api_dir}/api_playback.cpp
  ${kv_api_dir}/api_audio.cpp
  ${kv_api_dir}/api_stubs.cpp
  ${kv_api_dir}/fifo_link.cpp
  ${kv_api_dir}/fifo_command_server.cpp)

kv_add_test(NAME castkit_api_tests
  SOURCES ${kv_api_dir}/tests/castkit_exports_test.cpp ${kv_api_dir}/tests/engine_start_test.cpp
          ${kv_api_dir}/tests/castkit_api_test.cpp ${kv_api_dir}/tests/engine_steps_fixture.cpp
  LIBS castkit)
if(TARGET castkit_api_tests)
  target_compile_definitions(castkit_api_tests PRIVATE CASTKIT_LIBRARY="$<TARGET_FILE:castkit>")
endif()
# Both FIFO ends in one process under concurrent senders; also in the ASan
# tree, where LeakSanitizer checks it.
kv_add_test(NAME fifo_link_tests SOURCES ${kv_api_dir}/tests/fifo_link_stress.cpp LIBS castkit)
kv_add_test(NAME fifo_link_stress SOURCES ${kv_api_dir}/tests/fifo_link_stress.cpp LIBS castkit TSAN)
