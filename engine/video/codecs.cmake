# Programme encoder (layer, parameters and monitor), the encoded-packet
# fan-out of the programme module, and the hardware decoder, on the codec
# library (platform/mpp on this machine).
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rkmpp_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/h26x_encoder_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/programme_video.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rkmpp_decoder.cpp)
target_link_libraries(castkit PUBLIC mpp)

set(kv_codec_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
add_library(kv_codec_testkit STATIC ${kv_codec_tests}/codec_test_support.cpp)
target_link_libraries(kv_codec_testkit PUBLIC castkit kv_testkit)
target_include_directories(kv_codec_testkit PUBLIC ${kv_codec_tests})
# ffprobe judges the encoder's streams.
kv_add_test(NAME rkmpp_encoder_tests LABELS peer
  SOURCES ${kv_codec_tests}/rkmpp_encoder_test.cpp
  LIBS kv_codec_testkit)
kv_add_test(NAME h26x_encoder_ctrl_tests
  SOURCES ${kv_codec_tests}/h26x_encoder_ctrl_test.cpp
  LIBS kv_codec_testkit kv_stepped_clock)
kv_add_test(NAME programme_video_tests
  SOURCES ${kv_codec_tests}/programme_video_test.cpp
  LIBS castkit kv_testkit)
# ffmpeg's framemd5 of x264 clips is the reference for decoded pictures.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_CODEC_TEST_AVUTIL REQUIRED IMPORTED_TARGET libavutil)
kv_add_test(NAME rkmpp_decoder_tests LABELS peer
  SOURCES ${kv_codec_tests}/rkmpp_decoder_test.cpp
  LIBS kv_codec_testkit kv_rtmp_testkit PkgConfig::KV_CODEC_TEST_AVUTIL)
# Thread-sanitizer runs: producer and encoder thread share the input ring and
# the instance's flags; a decoder call meets its destruction.
kv_add_test(NAME rkmpp_encoder_tsan SOURCES ${kv_codec_tests}/rkmpp_encoder_test.cpp LIBS kv_codec_testkit TSAN)
kv_add_test(NAME rkmpp_decoder_tsan SOURCES ${kv_codec_tests}/rkmpp_decoder_test.cpp
  LIBS kv_codec_testkit kv_rtmp_testkit PkgConfig::KV_CODEC_TEST_AVUTIL TSAN)
# The fuzz target's seeds are inputs that found faults; the tests feed them too.
foreach(t rkmpp_decoder_tests rkmpp_decoder_tsan)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE DECODER_SEEDS="${kv_codec_tests}/rkmpp_decoder_seeds")
  endif()
endforeach()
kv_add_fuzz(NAME rkmpp_decoder_fuzz SOURCES ${kv_codec_tests}/rkmpp_decoder_fuzz.cpp LIBS castkit SECONDS 5
  SEEDS ${kv_codec_tests}/rkmpp_decoder_seeds)
