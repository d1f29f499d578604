# The audio mixer and its routing, the audio effect board, audio-follow-video
# and the Bluetooth module.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audio_mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_routing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bluetooth.cpp)

kv_add_test(NAME controld_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio_mixer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio_board_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/vfa_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/bluetooth_test.cpp
  LIBS controld_lib kv_virtual_clock kv_board_sim)
if(TARGET controld_audio_tests)
  target_include_directories(controld_audio_tests PRIVATE ${CMAKE_SOURCE_DIR}/daemon/video/tests)
endif()
