# The HDMI output: the display engine on the KMS port (libdrm, or in a host
# build the simulated card of sim/kms), its control facade with the link
# reset, and delayed replay.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_DRM REQUIRED IMPORTED_TARGET libdrm)
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/kms_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drm_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hdmitx_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayed_playback.cpp)
target_link_libraries(castkit PUBLIC PkgConfig::KV_DRM)

set(kv_display_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
kv_add_test(NAME drm_display_tests
  SOURCES ${kv_display_tests}/drm_display_test.cpp
  LIBS castkit kv_virtual_clock)
kv_add_test(NAME hdmitx_display_tests
  SOURCES ${kv_display_tests}/hdmitx_display_test.cpp
  LIBS castkit kv_stepped_clock)
kv_add_test(NAME delayed_playback_tests
  SOURCES ${kv_display_tests}/delayed_playback_test.cpp
  LIBS castkit kv_virtual_clock)
kv_add_test(NAME delayed_playback_tsan
  SOURCES ${kv_display_tests}/delayed_playback_test.cpp
  LIBS castkit kv_virtual_clock TSAN)
kv_add_test(NAME delayed_playback_peer_tests LABELS peer COST 150
  SOURCES ${kv_display_tests}/delayed_playback_peer_test.cpp
  LIBS castkit kv_rtmp_testkit)
