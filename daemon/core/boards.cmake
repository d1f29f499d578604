# Board links to the front-panel and audio boards, front-panel input and the
# panel's command groups.
set(kv_boards_sources
  ${CMAKE_CURRENT_LIST_DIR}/drop_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zarkeno_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_input.cpp)
target_sources(controld_lib PRIVATE ${kv_boards_sources}
  ${CMAKE_CURRENT_LIST_DIR}/panel_commands.cpp)

# The links and the panel input with the serial and UDP transports they use,
# on their own for the tests, which bring scripted neighbours (audio mixer,
# takes and T-bar, panel-input block) in place of the daemon's other modules.
add_library(kv_boards STATIC ${kv_boards_sources}
  ${CMAKE_CURRENT_LIST_DIR}/uart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udp.cpp)
target_include_directories(kv_boards PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../video)
target_link_libraries(kv_boards PUBLIC kv_cmdframe kv_ticks Threads::Threads)

kv_add_test(NAME boards_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/board_link_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/panel_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/board_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/board_neighbours.cpp
  LIBS kv_boards kv_board_sim kv_virtual_clock)

kv_add_fuzz(NAME board_frames_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/board_frames_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/board_neighbours.cpp
  LIBS kv_boards kv_virtual_clock
  SECONDS 5)

kv_add_test(NAME boards_stress_tests TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/boards_stress_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/board_neighbours.cpp
  LIBS kv_boards kv_board_sim)

kv_add_test(NAME drop_report_stress_tests TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/drop_report_stress_test.cpp
  LIBS kv_boards)
