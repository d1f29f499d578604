# Output format and timing, layers with fades and feather, takes and the
# T-bar, picture-in-picture and keys, outputs, the colour stage, input signal
# state and the multiview layout.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/out_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_inputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/feather.cpp
  ${CMAKE_CURRENT_LIST_DIR}/take.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pip_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/colour_stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_signal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdi_status.cpp
  ${CMAKE_CURRENT_LIST_DIR}/multiview.cpp)

kv_add_test(NAME video_control_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/out_format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/layers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/take_test.cpp
  LIBS controld_lib kv_virtual_clock)

kv_add_test(NAME video_mixer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/pip_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/outputs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/colour_stage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/input_signal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/multiview_test.cpp
  LIBS controld_lib kv_virtual_clock)

kv_add_test(NAME video_mixer_stress_tests TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/hdmi_mode_stress_test.cpp
  LIBS controld_lib)
