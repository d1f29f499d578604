# NDI: the HX sender, discovery, receive to the HDMI output and PTZ control,
# on the NDI runtime in platform/ndi.
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ndi_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndi_hx_sender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndi_discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndi_h264_head.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndi_receive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndi_rx_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndi_ptz.cpp)
target_link_libraries(castkit PRIVATE ndi)

set(kv_ndi_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
# Doubles of the HDMI output ring, the decoder and the HDMI output's audio for
# the receive path until those modules land (FFmpeg's H.264 decoder stands in
# for the hardware's).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_NDI_TEST_AV REQUIRED IMPORTED_TARGET libavcodec libavutil)
set(kv_ndi_doubles ${kv_ndi_tests}/ndi_video_doubles.cpp ${kv_ndi_tests}/ndi_audio_doubles.cpp)
kv_add_test(NAME ndi_sender_tests SOURCES ${kv_ndi_tests}/ndi_sender_test.cpp
  LIBS castkit kv_ndi_testkit kv_virtual_clock)
kv_add_test(NAME ndi_discovery_tests SOURCES ${kv_ndi_tests}/ndi_discovery_test.cpp
  LIBS castkit kv_ndi_testkit kv_virtual_clock)
# The doubles must be in the program itself, not in an archive member the
# linker may leave out: they are linked whole.
kv_add_test(NAME ndi_receive_tests SOURCES ${kv_ndi_tests}/ndi_receive_test.cpp ${kv_ndi_doubles}
  LIBS castkit kv_ndi_testkit PkgConfig::KV_NDI_TEST_AV)
kv_add_test(NAME ndi_ptz_tests SOURCES ${kv_ndi_tests}/ndi_ptz_test.cpp ${kv_ndi_doubles}
  LIBS castkit kv_ndi_testkit PkgConfig::KV_NDI_TEST_AV)
# Thread-sanitizer runs: the sender's life cycle against its producers, the
# PTZ probes against off and uninit.
kv_add_test(NAME ndi_sender_stress SOURCES ${kv_ndi_tests}/ndi_sender_test.cpp
  LIBS castkit kv_ndi_testkit kv_virtual_clock TSAN)
kv_add_test(NAME ndi_ptz_stress SOURCES ${kv_ndi_tests}/ndi_ptz_test.cpp ${kv_ndi_doubles}
  LIBS castkit kv_ndi_testkit PkgConfig::KV_NDI_TEST_AV TSAN)
kv_add_fuzz(NAME ndi_h264_head_fuzz SOURCES ${kv_ndi_tests}/ndi_h264_head_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/ndi_h264_head.cpp)
if(TARGET ndi_h264_head_fuzz)
  target_include_directories(ndi_h264_head_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
