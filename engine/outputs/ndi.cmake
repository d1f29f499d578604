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
# The receive path's modules as the device has them, read back: the HDMI
# output's ring on the simulated display, its sound on a simulated card.
add_library(kv_ndi_real_outputs STATIC ${kv_ndi_tests}/ndi_real_outputs.cpp)
target_include_directories(kv_ndi_real_outputs PUBLIC ${kv_ndi_tests})
target_link_libraries(kv_ndi_real_outputs PUBLIC castkit kv_ndi_testkit kv_alsa_sim)
kv_add_test(NAME ndi_sender_tests SOURCES ${kv_ndi_tests}/ndi_sender_test.cpp
  LIBS castkit kv_ndi_testkit kv_virtual_clock)
kv_add_test(NAME ndi_discovery_tests SOURCES ${kv_ndi_tests}/ndi_discovery_test.cpp
  LIBS castkit kv_ndi_testkit kv_virtual_clock)
kv_add_test(NAME ndi_receive_tests SOURCES ${kv_ndi_tests}/ndi_receive_test.cpp
  LIBS kv_ndi_real_outputs kv_ndi_testkit kv_audio_testkit)
kv_add_test(NAME ndi_ptz_tests SOURCES ${kv_ndi_tests}/ndi_ptz_test.cpp LIBS castkit kv_ndi_testkit)
# Thread-sanitizer runs: the sender's life cycle against its producers, the
# PTZ probes against off and uninit.
kv_add_test(NAME ndi_sender_stress SOURCES ${kv_ndi_tests}/ndi_sender_test.cpp
  LIBS castkit kv_ndi_testkit kv_virtual_clock TSAN)
kv_add_test(NAME ndi_ptz_stress SOURCES ${kv_ndi_tests}/ndi_ptz_test.cpp LIBS castkit kv_ndi_testkit TSAN)
kv_add_fuzz(NAME ndi_h264_head_fuzz SOURCES ${kv_ndi_tests}/ndi_h264_head_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/ndi_h264_head.cpp)
if(TARGET ndi_h264_head_fuzz)
  target_include_directories(ndi_h264_head_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
