# controld's core: command channels and transports, the command task and its
# replies, the dispatcher and its table, start-up and the main loop, the crash
# handler; the program itself.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/channels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_handler.cpp)

add_executable(controld ${CMAKE_CURRENT_LIST_DIR}/controld_main.cpp)
target_link_libraries(controld PRIVATE controld_lib)
if(SANITIZE STREQUAL "")
  # The daemon is linked statically against the C and C++ libraries and POSIX
  # threads. A dependency that cannot be (no static archive, or a C library
  # call that would still load shared libraries at run time, which the linker
  # warns about) fails the link.
  target_link_options(controld PRIVATE -static -Wl,--fatal-warnings)
else()
  # The sanitizers' run-times are shared: the test trees link it dynamically,
  # with function names in the crash backtrace.
  target_link_options(controld PRIVATE -rdynamic)
endif()

kv_add_test(NAME controld_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/controld_core_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/uart_test.cpp
  LIBS controld_lib kv_virtual_clock)

kv_add_test(NAME controld_core_stress_tests TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/channels_stress_test.cpp
  LIBS controld_lib)
