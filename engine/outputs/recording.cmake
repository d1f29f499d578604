# Recording: the FLV and MP4 writers, the recorder and its writer thread, and
# the recording control over the USB disks.
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/h264_units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_file_size.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_flv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_mp4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_control.cpp)
target_link_libraries(castkit PRIVATE mp4file)

set(kv_record_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
add_library(kv_record_testkit STATIC ${kv_record_tests}/recording_media.cpp ${kv_record_tests}/flv_reader.cpp
  ${kv_record_tests}/fake_df.cpp)
target_link_libraries(kv_record_testkit PUBLIC kv_rtmp_testkit kv_testkit)
target_include_directories(kv_record_testkit PUBLIC ${CMAKE_SOURCE_DIR}/platform/mp4/tests)

kv_add_test(NAME record_roundtrip_tests LABELS peer
  SOURCES ${kv_record_tests}/record_roundtrip_test.cpp
  LIBS kv_record_testkit)
kv_add_test(NAME record_flv_tests
  SOURCES ${kv_record_tests}/record_flv_test.cpp
  LIBS kv_record_testkit kv_virtual_clock)
kv_add_test(NAME record_mp4_tests
  SOURCES ${kv_record_tests}/record_mp4_test.cpp
  LIBS kv_record_testkit kv_virtual_clock)
kv_add_test(NAME record_ctrl_tests
  SOURCES ${kv_record_tests}/record_ctrl_test.cpp
  LIBS kv_record_testkit kv_virtual_clock)
kv_add_test(NAME recording_control_tests
  SOURCES ${kv_record_tests}/recording_control_test.cpp
  LIBS kv_record_testkit)
# Thread-sanitizer runs: the writer threads, the control thread and the producers.
kv_add_test(NAME record_ctrl_tsan
  SOURCES ${kv_record_tests}/record_ctrl_test.cpp
  LIBS kv_record_testkit kv_virtual_clock TSAN)
kv_add_test(NAME recording_control_tsan
  SOURCES ${kv_record_tests}/recording_control_test.cpp
  LIBS kv_record_testkit TSAN)
kv_add_fuzz(NAME record_units_fuzz SOURCES ${kv_record_tests}/record_units_fuzz.cpp LIBS castkit mp4file SECONDS 5)
# Bursts and stalls through the recorders and the stream: every copy remuxes cleanly.
kv_add_test(NAME bursty_feed_tests LABELS peer
  SOURCES ${kv_record_tests}/bursty_feed_test.cpp
  LIBS kv_record_testkit)
