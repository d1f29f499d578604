# Settings records, their files and the file layer under "/usr/sddata/".
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pending/settings.cpp)

kv_add_test(NAME settings_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/file_test.cpp
  LIBS controld_lib)
