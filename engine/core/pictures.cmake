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
