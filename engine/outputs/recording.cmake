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
