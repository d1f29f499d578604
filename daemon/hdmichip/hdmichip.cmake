# The HDMI chip driver: HAL and core services, the device and port model with
# routing, the port state machines, the board transport and glue; the chip
# layer's stand-ins; the seam the monitor thread calls it through.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gsv_seam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_hal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_chip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_route.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_uapi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv_board.cpp
  ${CMAKE_SOURCE_DIR}/daemon/pending/hdmichip.cpp)
target_include_directories(controld_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# Unit tests: field operations and pool, the model and routing, the machines
# over a scripted chip layer, the transport against the simulated chips.
set(kv_hdmichip_test_dir ${CMAKE_CURRENT_LIST_DIR}/tests)
kv_add_test(NAME hdmichip_tests
  SOURCES
    ${kv_hdmichip_test_dir}/scripted_chip.cpp
    ${kv_hdmichip_test_dir}/driver_fixture.cpp
    ${kv_hdmichip_test_dir}/machines_test.cpp
    ${kv_hdmichip_test_dir}/av_hal_test.cpp
    ${kv_hdmichip_test_dir}/av_core_test.cpp
    ${kv_hdmichip_test_dir}/transport_test.cpp
  LIBS controld_lib kv_virtual_clock kv_hdmichip_sim)

kv_add_test(NAME hdmichip_stress_tests TSAN
  SOURCES
    ${kv_hdmichip_test_dir}/scripted_chip.cpp
    ${kv_hdmichip_test_dir}/driver_fixture.cpp
    ${kv_hdmichip_test_dir}/hdmichip_stress_test.cpp
  LIBS controld_lib kv_virtual_clock)
