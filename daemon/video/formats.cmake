# Video format table, custom (CVT) timing and timing matching.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/video_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_format_table.cpp)
target_include_directories(controld_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})

kv_add_test(NAME video_format_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/video_format_test.cpp
  LIBS kv_settings kv_settings_neighbours)

# The outside reference for the custom timing: cvt from the xcvt package.
kv_add_test(NAME video_format_cvt_peer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/cvt_peer_test.cpp
  LIBS kv_settings kv_settings_alone
  LABELS peer)
