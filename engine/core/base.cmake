# Engine base: logging gate, thread services, PCM and frame rings, AV queues,
# output-format monitor, USB-disk table and the network/web-server monitors.
set(kv_base_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(castkit PRIVATE
  ${kv_base_dir}/avlog.cpp
  ${kv_base_dir}/thread_services.cpp
  ${kv_base_dir}/platform_thread.cpp
  ${kv_base_dir}/pcm_fifo.cpp
  ${kv_base_dir}/video_buf_fifo.cpp
  ${kv_base_dir}/avqueue.cpp
  ${kv_base_dir}/format_code.cpp
  ${kv_base_dir}/output_format.cpp
  ${kv_base_dir}/udisk_ctrl.cpp
  ${kv_base_dir}/net_monitors.cpp
  ${kv_base_dir}/engine_module.cpp)
target_link_libraries(castkit PRIVATE ${CMAKE_DL_LIBS})
target_include_directories(castkit PUBLIC ${CMAKE_SOURCE_DIR}/engine)

# Test helper: a clock that engine threads sleep on until the test moves it.
add_library(kv_stepped_clock STATIC ${kv_base_dir}/tests/stepped_clock.cpp)
target_link_libraries(kv_stepped_clock PUBLIC castkit)

kv_add_test(NAME base_services_tests
  SOURCES ${kv_base_dir}/tests/base_services_test.cpp
  LIBS castkit kv_stepped_clock)

kv_add_test(NAME pcm_fifo_tests SOURCES ${kv_base_dir}/tests/pcm_fifo_test.cpp LIBS castkit)
kv_add_test(NAME pcm_fifo_stress SOURCES ${kv_base_dir}/tests/pcm_fifo_stress.cpp LIBS castkit TSAN)
kv_add_test(NAME video_buf_fifo_tests SOURCES ${kv_base_dir}/tests/video_buf_fifo_test.cpp LIBS castkit)
kv_add_test(NAME video_buf_fifo_stress SOURCES ${kv_base_dir}/tests/video_buf_fifo_stress.cpp LIBS castkit TSAN)
# The stress run also goes into the ASan build, where LeakSanitizer checks it.
kv_add_test(NAME avqueue_tests SOURCES ${kv_base_dir}/tests/avqueue_test.cpp ${kv_base_dir}/tests/avqueue_stress.cpp
  LIBS castkit kv_virtual_clock)
kv_add_test(NAME avqueue_stress SOURCES ${kv_base_dir}/tests/avqueue_stress.cpp LIBS castkit TSAN)
kv_add_test(NAME output_format_tests SOURCES ${kv_base_dir}/tests/output_format_test.cpp
  LIBS castkit kv_stepped_clock)
kv_add_test(NAME udisk_ctrl_tests SOURCES ${kv_base_dir}/tests/udisk_ctrl_test.cpp LIBS castkit kv_virtual_clock)
kv_add_test(NAME net_monitors_tests SOURCES ${kv_base_dir}/tests/net_monitors_test.cpp LIBS castkit kv_stepped_clock)
# Thread-sanitizer runs of the services whose threads share state.
kv_add_test(NAME base_services_tsan SOURCES ${kv_base_dir}/tests/base_services_test.cpp
  LIBS castkit kv_stepped_clock TSAN)
kv_add_test(NAME udisk_ctrl_tsan SOURCES ${kv_base_dir}/tests/udisk_ctrl_test.cpp LIBS castkit kv_virtual_clock TSAN)
kv_add_fuzz(NAME base_parsers_fuzz SOURCES ${kv_base_dir}/tests/base_parsers_fuzz.cpp LIBS castkit SECONDS 5)
