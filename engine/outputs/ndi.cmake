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
