# The exported API, engine start-up and shut-down, the named-FIFO link and
# the engine's command server; the exports an older interface keeps, with
# their fixed results (api_stubs.cpp).
set(kv_api_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(castkit PRIVATE
  ${kv_api_dir}/engine_start.cpp
  ${kv_api_dir}/engine_gate.cpp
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
          ${kv_api_dir}/tests/engine_gate_test.cpp
  LIBS castkit)
if(TARGET castkit_api_tests)
  target_compile_definitions(castkit_api_tests PRIVATE CASTKIT_LIBRARY="$<TARGET_FILE:castkit>")
endif()
# Both FIFO ends in one process under concurrent senders; also in the ASan
# tree, where LeakSanitizer checks it.
kv_add_test(NAME fifo_link_tests SOURCES ${kv_api_dir}/tests/fifo_link_stress.cpp LIBS castkit)
kv_add_test(NAME fifo_link_stress SOURCES ${kv_api_dir}/tests/fifo_link_stress.cpp LIBS castkit TSAN)
# Starts and stops racing through the engine's gate, under the thread sanitizer.
kv_add_test(NAME engine_gate_stress SOURCES ${kv_api_dir}/tests/engine_gate_test.cpp LIBS castkit TSAN)

# A program linked against the engine that starts it and the sources it is
# told to, then leaves by exit(); the exit tests run it and watch how it ends.
# The cases with a web page run a web engine: apart, as heavy tests.
if(KV_SIMULATORS AND NOT SANITIZE STREQUAL "thread")
  add_executable(engine_exit_peer ${kv_api_dir}/tests/exit_peer.cpp)
  target_link_libraries(engine_exit_peer PRIVATE castkit kv_codec_testkit)
  add_library(kv_exit_peer_run STATIC ${kv_api_dir}/tests/exit_peer_run.cpp)
  target_include_directories(kv_exit_peer_run PUBLIC ${kv_api_dir}/tests)
  target_link_libraries(kv_exit_peer_run PUBLIC kv_testkit)
  target_compile_definitions(kv_exit_peer_run PRIVATE EXIT_PEER="$<TARGET_FILE:engine_exit_peer>"
    ALSA_SIM_SETUP="$<TARGET_FILE:alsa_sim_setup>")
  add_dependencies(kv_exit_peer_run engine_exit_peer alsa_sim_setup)
  kv_add_test(NAME engine_exit_tests LABELS peer HEAVY SOURCES ${kv_api_dir}/tests/engine_exit_test.cpp
    LIBS kv_exit_peer_run)
  kv_add_test(NAME engine_exit_web_tests LABELS peer HEAVY SOURCES ${kv_api_dir}/tests/engine_exit_web_test.cpp
    LIBS kv_exit_peer_run)
endif()
