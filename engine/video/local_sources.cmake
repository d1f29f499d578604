# Local sources of the HDMI output: still pictures, the media file player
# and the USB camera.
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/still_pictures.cpp)

set(kv_local_source_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
# ffmpeg makes the picture files and decodes them as the reference.
kv_add_test(NAME still_pictures_tests LABELS peer
  SOURCES ${kv_local_source_tests}/still_pictures_test.cpp
  LIBS castkit)
