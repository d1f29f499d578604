# Local sources of the HDMI output: still pictures, the media file player
# and the USB camera.
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/still_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_camera_detect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uvc_camera.cpp)

set(kv_local_source_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
# ffmpeg makes the picture files and decodes them as the reference.
# OpenCV writes the grey JPEG that ffmpeg cannot make.
kv_add_test(NAME still_pictures_tests LABELS peer
  SOURCES ${kv_local_source_tests}/still_pictures_test.cpp
  LIBS castkit opencv_imgcodecs)
# Starts and stops at once from two threads; also under the thread sanitizer.
kv_add_test(NAME still_pictures_race_tests
  SOURCES ${kv_local_source_tests}/still_pictures_race_test.cpp
  LIBS castkit)
kv_add_test(NAME still_pictures_race_tsan
  SOURCES ${kv_local_source_tests}/still_pictures_race_test.cpp
  LIBS castkit TSAN)
# A picture's name swapped with a FIFO while it is shown and read: alone, as
# it bounds each call's time.
kv_add_test(NAME still_pictures_swap_tests SERIAL
  SOURCES ${kv_local_source_tests}/still_pictures_swap_test.cpp
  LIBS castkit)
kv_add_fuzz(NAME still_pictures_fuzz SOURCES ${kv_local_source_tests}/still_pictures_fuzz.cpp
  LIBS castkit opencv_imgcodecs SECONDS 5)

# Media file player on FFmpeg: demuxer (through its module, demux.h), Annex-B
# filter, audio decoder and resampler.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_MEDIA_FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavutil libswresample)
add_library(kv_media_bitstream OBJECT ${CMAKE_CURRENT_LIST_DIR}/media_bitstream.cpp)
target_include_directories(kv_media_bitstream PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/engine/core)
target_sources(castkit PRIVATE
  $<TARGET_OBJECTS:kv_media_bitstream>
  ${CMAKE_CURRENT_LIST_DIR}/media_file_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_file_ctrl.cpp)
target_link_libraries(castkit PRIVATE PkgConfig::KV_MEDIA_FFMPEG)

kv_add_test(NAME media_bitstream_tests
  SOURCES ${kv_local_source_tests}/media_bitstream_test.cpp
  LIBS castkit)
kv_add_fuzz(NAME media_bitstream_fuzz SOURCES ${kv_local_source_tests}/media_bitstream_fuzz.cpp
  LIBS kv_media_bitstream kv_h264_sps SECONDS 5)

# ffmpeg makes the clips and is the reference for pictures, PCM and stamps.
add_library(kv_media_output_double STATIC ${kv_local_source_tests}/media_output_double.cpp)
target_link_libraries(kv_media_output_double PUBLIC castkit)
kv_add_test(NAME media_file_tests LABELS peer
  SOURCES ${kv_local_source_tests}/media_file_test.cpp
  LIBS castkit kv_media_output_double)
kv_add_test(NAME media_file_race_tests
  SOURCES ${kv_local_source_tests}/media_file_race_test.cpp
  LIBS castkit kv_media_output_double)
kv_add_test(NAME media_file_race_tsan
  SOURCES ${kv_local_source_tests}/media_file_race_test.cpp
  LIBS castkit kv_media_output_double TSAN)
kv_add_test(NAME uvc_camera_tests LABELS peer
  SOURCES ${kv_local_source_tests}/uvc_camera_test.cpp
  LIBS castkit kv_media_output_double kv_virtual_clock)
kv_add_test(NAME uvc_camera_supervisor_tests LABELS peer
  SOURCES ${kv_local_source_tests}/uvc_camera_supervisor_test.cpp
  LIBS castkit kv_media_output_double)
kv_add_test(NAME uvc_camera_h264_tests LABELS peer
  SOURCES ${kv_local_source_tests}/uvc_camera_h264_test.cpp
  LIBS castkit kv_media_output_double kv_codec_testkit)
# The player on the real display engine (simulated card): stop and start
# times whatever the file's stamps, measured with no other test running.
kv_add_test(NAME media_file_display_tests LABELS peer SERIAL
  SOURCES ${kv_local_source_tests}/media_file_display_test.cpp
  LIBS castkit)
