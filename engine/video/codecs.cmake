# Programme encoder (layer, parameters and monitor), the encoded-packet
# fan-out of the programme module, and the hardware decoder, on the codec
# library (platform/mpp on this machine).
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rkmpp_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/h26x_encoder_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/programme_video.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rkmpp_decoder.cpp)
target_link_libraries(castkit PUBLIC mpp)
