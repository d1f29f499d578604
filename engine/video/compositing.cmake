# Image compositing: NV12 placement, caption, green-screen key, BMP reader.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
add_library(kv_compositing OBJECT ${CMAKE_CURRENT_LIST_DIR}/image_compose.cpp)
target_include_directories(kv_compositing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_compositing PUBLIC kv_blitter kv_picture_header opencv_core opencv_imgproc opencv_imgcodecs)

target_sources(castkit PRIVATE $<TARGET_OBJECTS:kv_compositing>)
target_link_libraries(castkit PRIVATE opencv_core opencv_imgproc opencv_imgcodecs)

kv_add_test(NAME compositing_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/image_compose_test.cpp
  LIBS kv_compositing kv_blitter kv_picture_header)
