# Video format table, custom (CVT) timing and timing matching.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/video_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_format_table.cpp)
target_include_directories(controld_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
