# Opening what must be a regular file without waiting on anything else: the
# engine's media files and pictures, and the names a USB disk or a user gives
# panelcore and the update launcher. One small library that castkit,
# panelcore and update_lib link.
add_library(kv_regular_file STATIC ${CMAKE_CURRENT_LIST_DIR}/regular_file.cpp)
target_include_directories(kv_regular_file PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(castkit PRIVATE kv_regular_file)
