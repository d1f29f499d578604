# Image compositing: NV12 placement, caption, green-screen key, BMP reader.
# OpenCV's image codecs are not linked into the engine: its picture file
# reader is the module libcastkit_imread.so beside the engine library, opened
# on the first picture read (picture_read.h).
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
add_library(kv_compositing OBJECT ${CMAKE_CURRENT_LIST_DIR}/image_compose.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_read.cpp)
target_include_directories(kv_compositing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kv_compositing PUBLIC kv_blitter kv_picture_header opencv_core opencv_imgproc)

target_sources(castkit PRIVATE $<TARGET_OBJECTS:kv_compositing>)
target_link_libraries(castkit PRIVATE opencv_core opencv_imgproc)

add_library(castkit_imread MODULE ${CMAKE_CURRENT_LIST_DIR}/picture_read_module.cpp)
target_link_libraries(castkit_imread PRIVATE opencv_core opencv_imgcodecs)
set_target_properties(castkit_imread PROPERTIES PREFIX "lib" OUTPUT_NAME castkit_imread
  LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:castkit>)
# Whatever runs the engine's picture reads needs the module built.
add_dependencies(castkit castkit_imread)

# Against the engine library, beside which the reader module sits.
kv_add_test(NAME compositing_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/image_compose_test.cpp
  LIBS castkit opencv_core)
# One case to a process: it looks at what the process has loaded.
kv_add_test(NAME picture_read_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/picture_read_test.cpp
  LIBS castkit opencv_core)
