# Power, views and key LEDs, the periodic services with the autosave and the
# count-up clocks, the fan, the network settings and the serial number.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/power.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_activity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_leds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vendor_storage_linux.cpp)

kv_add_test(NAME controld_services_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/power_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/views_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/key_leds_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fan_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/network_test.cpp
  LIBS controld_lib kv_virtual_clock)
if(TARGET controld_services_tests)
  target_include_directories(controld_services_tests PRIVATE ${CMAKE_SOURCE_DIR}/daemon/video/tests)
endif()
