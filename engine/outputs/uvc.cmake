# USB webcam (UVC gadget): class requests, encoder bridge and picture
# buffers, gadget nodes and their streaming loop, control and feeding.
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uvc_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_video.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_gadget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_ctrl.cpp)

target_include_directories(castkit PUBLIC ${CMAKE_CURRENT_LIST_DIR})

set(kv_uvc_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
kv_add_test(NAME uvc_requests_tests SOURCES ${kv_uvc_tests}/uvc_requests_test.cpp LIBS castkit)
kv_add_test(NAME uvc_bridge_tests SOURCES ${kv_uvc_tests}/uvc_bridge_test.cpp LIBS castkit)
kv_add_test(NAME uvc_gadget_tests SOURCES ${kv_uvc_tests}/uvc_gadget_test.cpp LIBS castkit)
kv_add_test(NAME uvc_fifo_stop_tests SOURCES ${kv_uvc_tests}/uvc_fifo_stop_test.cpp LIBS castkit)
kv_add_test(NAME uvc_fifo_stop_tsan SOURCES ${kv_uvc_tests}/uvc_fifo_stop_test.cpp LIBS castkit TSAN)
kv_add_fuzz(NAME uvc_requests_fuzz SOURCES ${kv_uvc_tests}/uvc_requests_fuzz.cpp LIBS castkit)
kv_add_fuzz(NAME uvc_uevent_fuzz SOURCES ${kv_uvc_tests}/uvc_uevent_fuzz.cpp LIBS castkit)
