# RTMP packetiser and pusher.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBRTMP REQUIRED IMPORTED_TARGET librtmp)
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/flv_tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtmp_packetiser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtmp_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtmp_pusher.cpp)
target_include_directories(castkit PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(castkit PRIVATE PkgConfig::LIBRTMP)

set(kv_rtmp_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
add_library(kv_rtmp_testkit STATIC
  ${kv_rtmp_tests}/media_fixture.cpp ${kv_rtmp_tests}/nginx_rtmp.cpp ${kv_rtmp_tests}/tcp_proxy.cpp
  ${kv_rtmp_tests}/bad_rtmp_urls.cpp)
target_link_libraries(kv_rtmp_testkit PUBLIC castkit kv_testkit)
target_include_directories(kv_rtmp_testkit PUBLIC ${kv_rtmp_tests})

kv_add_test(NAME rtmp_tests
  SOURCES ${kv_rtmp_tests}/flv_tags_test.cpp ${kv_rtmp_tests}/rtmp_url_file_test.cpp ${kv_rtmp_tests}/nginx_rtmp_test.cpp
  LIBS kv_rtmp_testkit)
kv_add_test(NAME rtmp_peer_tests LABELS peer
  SOURCES ${kv_rtmp_tests}/rtmp_server_test.cpp ${kv_rtmp_tests}/rtmp_pusher_test.cpp
  LIBS kv_rtmp_testkit kv_virtual_clock)
# A live URL beside each kind of bad one, every case in its own namespace at once.
kv_add_test(NAME rtmp_bad_url_tests LABELS peer
  SOURCES ${kv_rtmp_tests}/rtmp_bad_urls_test.cpp
  LIBS kv_rtmp_testkit)
if(TARGET rtmp_bad_url_tests)
  target_compile_definitions(rtmp_bad_url_tests PRIVATE PEER_DIR="${kv_rtmp_tests}")
endif()
kv_add_fuzz(NAME rtmp_url_file_fuzz SOURCES ${kv_rtmp_tests}/rtmp_url_file_fuzz.cpp LIBS castkit SECONDS 5
  SEEDS ${kv_rtmp_tests}/rtmp_url_file_seeds)
# Thread-sanitizer run of the pusher: its thread, the links' threads and the producers.
kv_add_test(NAME rtmp_pusher_tsan
  SOURCES ${kv_rtmp_tests}/rtmp_pusher_test.cpp
  LIBS kv_rtmp_testkit TSAN)
