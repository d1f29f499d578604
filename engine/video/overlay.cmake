# The web page overlay: WPE WebKit renders a page off-screen into the HDMI
# output ring (EGL on the GPU on the device, shared-memory frames on a host).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_OVERLAY REQUIRED IMPORTED_TARGET
  wpe-webkit-1.1 wpe-1.0 wpebackend-fdo-1.0 glib-2.0 egl glesv2 gbm wayland-server)
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/html_overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html_overlay_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html_overlay_gpu.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/html_overlay_gpu.cpp PROPERTIES COMPILE_DEFINITIONS EGL_NO_X11)
find_library(KV_LIBYUV yuv REQUIRED)
target_link_libraries(castkit PRIVATE PkgConfig::KV_OVERLAY ${KV_LIBYUV})

set(kv_overlay_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
kv_add_test(NAME html_overlay_frames_tests
  SOURCES ${kv_overlay_tests}/html_overlay_frames_test.cpp
  LIBS castkit PkgConfig::KV_OVERLAY)
# Real pages rendered by Debian's WPE WebKit onto the simulated HDMI output.
kv_add_test(NAME html_overlay_page_tests
  SOURCES ${kv_overlay_tests}/html_overlay_page_test.cpp
  LIBS castkit PkgConfig::KV_OVERLAY
  LABELS peer)
