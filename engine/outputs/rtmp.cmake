# RTMP packetiser and pusher.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBRTMP REQUIRED IMPORTED_TARGET librtmp)
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/flv_tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtmp_packetiser.cpp)
target_include_directories(castkit PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(castkit PRIVATE PkgConfig::LIBRTMP)

kv_add_test(NAME rtmp_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/flv_tags_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/media_fixture.cpp
  LIBS castkit kv_virtual_clock)
kv_add_test(NAME rtmp_peer_tests LABELS peer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/rtmp_server_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/media_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/nginx_rtmp.cpp
  LIBS castkit kv_virtual_clock)
