# Opening what must be a regular file without waiting on anything else: the
# engine's media files and pictures, and the names a USB disk or a user gives
# panelcore and the update launcher; and the USB disk's folders written into,
# made and opened on the disk itself; and files of either replaced whole,
# never through a link. One small library that castkit, controld, panelcore
# and update_lib link.
add_library(kv_regular_file STATIC ${CMAKE_CURRENT_LIST_DIR}/regular_file.cpp ${CMAKE_CURRENT_LIST_DIR}/disk_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replace_file.cpp)
target_include_directories(kv_regular_file PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(castkit PRIVATE kv_regular_file)

kv_add_test(NAME replace_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/replace_file_test.cpp LIBS kv_regular_file)
