# Ticks and delays (also compiled into castkit and controld_lib).
add_library(kv_ticks STATIC ${CMAKE_CURRENT_LIST_DIR}/systick.cpp)
target_include_directories(kv_ticks PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The virtual clock is for tests only.
add_library(kv_virtual_clock STATIC ${CMAKE_CURRENT_LIST_DIR}/systick_clock.cpp)
target_include_directories(kv_virtual_clock PUBLIC ${CMAKE_CURRENT_LIST_DIR})

kv_add_test(NAME ticks_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/systick_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/devroot_test.cpp
  LIBS kv_virtual_clock kv_ticks)
