# The command groups of the system, factory, video, audio and media
# functions and the data blocks in both directions, each family in its own
# file.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/key_led_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/factory_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_in_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_out_commands.cpp)

kv_add_test(NAME controld_command_groups_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/command_groups_test.cpp
  LIBS controld_lib kv_virtual_clock)
if(TARGET controld_command_groups_tests)
  target_include_directories(controld_command_groups_tests PRIVATE ${CMAKE_SOURCE_DIR}/daemon/video/tests)
endif()

kv_add_fuzz(NAME data_in_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/data_in_fuzz.cpp
  LIBS controld_lib kv_virtual_clock
  SECONDS 5)
