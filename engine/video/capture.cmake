# V4L2 capture engine behind one port (the kernel, or in a host build the
# simulated nodes of sim/v4l2 compiled into castkit), the HDMI-derived
# captures and the multiview previews.
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/v4l2_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/v4l2_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hdmi_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/multiview_previews.cpp)
target_include_directories(castkit PUBLIC ${CMAKE_CURRENT_LIST_DIR})

set(kv_capture_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
kv_add_test(NAME v4l2_capture_tests
  SOURCES ${kv_capture_tests}/v4l2_capture_test.cpp
  LIBS castkit)
kv_add_test(NAME hdmi_capture_tests
  SOURCES ${kv_capture_tests}/hdmi_capture_test.cpp
  LIBS castkit kv_stepped_clock)
kv_add_test(NAME multiview_previews_tests
  SOURCES ${kv_capture_tests}/multiview_previews_test.cpp
  LIBS castkit kv_virtual_clock)
# ffmpeg and ffprobe as the outside judges, and the whole multiview path on
# the simulated board through the engine's video start-up (real clock).
kv_add_test(NAME multiview_previews_peer_tests
  SOURCES ${kv_capture_tests}/multiview_previews_peer_test.cpp
  LIBS castkit
  LABELS peer)
# Thread-sanitizer runs: capture threads, supervisors, the format thread and
# the simulator's threads share the objects and records.
kv_add_test(NAME v4l2_capture_tsan SOURCES ${kv_capture_tests}/v4l2_capture_test.cpp LIBS castkit TSAN)
kv_add_test(NAME hdmi_capture_tsan SOURCES ${kv_capture_tests}/hdmi_capture_test.cpp LIBS castkit kv_stepped_clock TSAN)
