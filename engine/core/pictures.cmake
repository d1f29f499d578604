# Blitter wrappers, picture codecs and pixel converters, H.264 parameter-set
# parser. Each group is an object library compiled once into castkit; its
# tests link the group alone, without the rest of the engine's libraries.
find_library(KV_LIBYUV yuv REQUIRED)

add_library(kv_blitter OBJECT ${CMAKE_CURRENT_LIST_DIR}/rkrga.cpp)
target_include_directories(kv_blitter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_blitter PUBLIC rga Threads::Threads)

target_sources(castkit PRIVATE $<TARGET_OBJECTS:kv_blitter>)
target_link_libraries(castkit PRIVATE rga)

kv_add_test(NAME rkrga_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/rkrga_test.cpp
  LIBS kv_blitter)

# What a picture file's header claims, read before any decoder allocates for it.
add_library(kv_picture_header OBJECT ${CMAKE_CURRENT_LIST_DIR}/picture_header.cpp)
target_include_directories(kv_picture_header PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_picture_header PUBLIC kv_regular_file)
target_sources(castkit PRIVATE $<TARGET_OBJECTS:kv_picture_header>)

kv_add_test(NAME picture_header_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/picture_header_test.cpp
  LIBS kv_picture_header kv_regular_file)

# Picture codecs and pixel converters.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_CODEC_LIBS REQUIRED IMPORTED_TARGET libturbojpeg libjpeg libpng16)
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
add_library(kv_picture_codecs OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/picture_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_convert.cpp)
target_include_directories(kv_picture_codecs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_picture_codecs PUBLIC PkgConfig::KV_CODEC_LIBS ${KV_LIBYUV} opencv_core opencv_imgproc)

target_sources(castkit PRIVATE $<TARGET_OBJECTS:kv_picture_codecs>)
target_link_libraries(castkit PRIVATE PkgConfig::KV_CODEC_LIBS ${KV_LIBYUV} opencv_core opencv_imgproc)

kv_add_test(NAME picture_codec_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg_codec_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/png_codec_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/pixel_convert_test.cpp
  LIBS castkit PkgConfig::KV_CODEC_LIBS ${KV_LIBYUV})

# H.264 parameter-set parser.
add_library(kv_h264_sps OBJECT ${CMAKE_CURRENT_LIST_DIR}/h264_sps.cpp)
target_include_directories(kv_h264_sps PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_sources(castkit PRIVATE $<TARGET_OBJECTS:kv_h264_sps>)

kv_add_test(NAME h264_sps_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/h264_sps_test.cpp LIBS kv_h264_sps)
kv_add_fuzz(NAME h264_sps_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/h264_sps_fuzz.cpp LIBS kv_h264_sps)
