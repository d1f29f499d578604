# Settings records, their files and the file layer under "/usr/sddata/".
set(kv_settings_sources
  ${CMAKE_CURRENT_LIST_DIR}/audio_board_defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_led_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_views.cpp)
target_sources(controld_lib PRIVATE ${kv_settings_sources})

# The records and the format table they are filled from, on their own for the
# tests, which bring their own neighbours (a scripted Bluetooth module, ...)
# in place of the daemon's other modules.
add_library(kv_settings STATIC ${kv_settings_sources}
  ${CMAKE_CURRENT_LIST_DIR}/../video/video_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../video/video_format_table.cpp)
target_include_directories(kv_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../video)
target_link_libraries(kv_settings PUBLIC kv_ticks kv_regular_file)
# Programs built with the records alone (tools, benchmarks, the decoder peer,
# the fuzz target) get the neighbours of a device without a Bluetooth module,
# an effect-board link or an input signal.
add_library(kv_settings_alone STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/settings_alone.cpp)
target_link_libraries(kv_settings_alone PUBLIC kv_settings)
# The scripted neighbours the settings and format tests steer.
add_library(kv_settings_neighbours STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/settings_neighbours.cpp)
target_include_directories(kv_settings_neighbours PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(kv_settings_neighbours PUBLIC kv_settings)

kv_add_test(NAME settings_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/file_test.cpp
  LIBS kv_settings kv_settings_alone)

kv_add_test(NAME settings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/settings_views_test.cpp
  LIBS kv_settings kv_settings_neighbours kv_virtual_clock)

kv_add_fuzz(NAME settings_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/settings_fuzz.cpp
  LIBS kv_settings kv_settings_alone kv_virtual_clock)
