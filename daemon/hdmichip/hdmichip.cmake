# The HDMI chip driver: HAL and core services, the device and port model with
# routing, the port state machines, the board transport and glue; the
# GSV2K11 chip layer and the EDID library; the seam the monitor thread calls
# it through.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gsv_seam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_hal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_chip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_route.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_uapi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv_port_linux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_edid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/av_edid_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_packets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_csc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_rx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_rx_irq.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_tx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_tx_packets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_logic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_blocks.cpp)
target_include_directories(controld_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The simulated chips are hosted in-process under DEVICE_SIM with DEVICE_SIM_HDMICHIP set.
if(KV_SIMULATORS)
  target_link_libraries(controld_lib PUBLIC kv_hdmichip_sim)
endif()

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

# The GSV2K11 layer against the simulated chips: start-up, receiver,
# processing blocks, transmitter, EDID (with edid-decode), packet parsing.
kv_add_test(NAME hdmichip_layer_tests
  SOURCES
    ${kv_hdmichip_test_dir}/scripted_chip.cpp
    ${kv_hdmichip_test_dir}/driver_fixture.cpp
    ${kv_hdmichip_test_dir}/chip_fixture.cpp
    ${kv_hdmichip_test_dir}/startup_test.cpp
    ${kv_hdmichip_test_dir}/receiver_test.cpp
    ${kv_hdmichip_test_dir}/blocks_test.cpp
    ${kv_hdmichip_test_dir}/transmitter_test.cpp
    ${kv_hdmichip_test_dir}/edid_decode.cpp
    ${kv_hdmichip_test_dir}/edid_test.cpp
    ${kv_hdmichip_test_dir}/packets_test.cpp
  LIBS controld_lib kv_virtual_clock kv_hdmichip_sim)

kv_add_test(NAME hdmichip_stress_tests TSAN
  SOURCES
    ${kv_hdmichip_test_dir}/scripted_chip.cpp
    ${kv_hdmichip_test_dir}/driver_fixture.cpp
    ${kv_hdmichip_test_dir}/hdmichip_stress_test.cpp
  LIBS controld_lib kv_virtual_clock)

# Fuzz targets: the packet parsers and the EDID data-block lookup.
kv_add_fuzz(NAME hdmichip_packets_fuzz
  SOURCES ${kv_hdmichip_test_dir}/packets_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/gsv2k11_packets.cpp)
kv_add_fuzz(NAME hdmichip_edid_fuzz
  SOURCES ${kv_hdmichip_test_dir}/edid_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/av_edid.cpp)
foreach(t hdmichip_packets_fuzz hdmichip_edid_fuzz)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  endif()
endforeach()
