# Settings records, their files and the file layer under "/usr/sddata/".
set(kv_settings_sources
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_led_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_views.cpp)
target_sources(controld_lib PRIVATE ${kv_settings_sources} ${CMAKE_CURRENT_LIST_DIR}/../pending/settings.cpp)

# The records and the format table they are filled from, on their own for the
# tests, which bring their own neighbours (a scripted Bluetooth module, ...)
# in place of the daemon's other modules.
add_library(kv_settings STATIC ${kv_settings_sources}
  ${CMAKE_CURRENT_LIST_DIR}/../video/video_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../video/video_format_table.cpp)
target_include_directories(kv_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../video)
target_link_libraries(kv_settings PUBLIC kv_ticks)
# The scripted neighbours, as the settings-only tests, fuzz target and bench
# link them; their defaults answer as a quiet device would.
add_library(kv_settings_neighbours STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/settings_neighbours.cpp)
target_include_directories(kv_settings_neighbours PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(kv_settings_neighbours PUBLIC kv_settings)

kv_add_test(NAME settings_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/file_test.cpp
  LIBS kv_settings kv_settings_neighbours)

kv_add_test(NAME settings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/settings_views_test.cpp
  LIBS kv_settings kv_settings_neighbours kv_virtual_clock)

kv_add_fuzz(NAME settings_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/settings_fuzz.cpp
  LIBS kv_settings kv_settings_neighbours kv_virtual_clock)
