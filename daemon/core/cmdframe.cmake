# Byte ring and text command frames (also compiled into castkit and
# controld_lib), and the daemon's deferred-call table.
add_library(kv_cmdframe STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmdframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp)
target_include_directories(kv_cmdframe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_cmdframe PUBLIC kv_ticks)

kv_add_test(NAME cmdframe_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/timer_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/pipe_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/cmdframe_test.cpp
  LIBS kv_cmdframe kv_virtual_clock)

kv_add_test(NAME pipe_stress_tests TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pipe_stress_test.cpp
  LIBS kv_cmdframe)

kv_add_fuzz(NAME cmdframe_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/cmdframe_fuzz.cpp
  LIBS kv_cmdframe kv_virtual_clock
  SECONDS 5)
