# A device build (KV_SIMULATORS off) has one test: its deliverables carry no
# simulator and no DEVICE_SIM lookup, and controld is linked statically.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME device_binaries_carry_no_simulator
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/device_binaries.py ${CMAKE_SOURCE_DIR}/sim
    $<TARGET_FILE:controld> $<TARGET_FILE:castkit> $<TARGET_FILE:Module> $<TARGET_FILE:ostra>
    $<TARGET_FILE:castkit_imread> $<TARGET_FILE:castkit_webview> $<TARGET_FILE:castkit_demux> $<TARGET_FILE:truvo>
    $<TARGET_FILE:panelui> $<TARGET_FILE:update>)
set_tests_properties(device_binaries_carry_no_simulator PROPERTIES LABELS unit TIMEOUT 120)
