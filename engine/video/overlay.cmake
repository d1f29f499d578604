# The web page overlay: WPE WebKit renders a page off-screen into the HDMI
# output ring (EGL on the GPU on the device, shared-memory frames on a host).
# WebKit itself is not linked into the engine: the web view is the module
# libcastkit_webview.so beside the engine library, opened on the first page
# (html_overlay_page.h); rx_thread's set-up (libwpe, the fdo backend, EGL) is
# in the engine.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_OVERLAY REQUIRED IMPORTED_TARGET
  wpe-1.0 wpebackend-fdo-1.0 glib-2.0 egl glesv2 gbm wayland-server)
pkg_check_modules(KV_WEBKIT REQUIRED IMPORTED_TARGET wpe-webkit-1.1)
target_sources(castkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/html_overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html_overlay_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html_overlay_gpu.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/html_overlay_gpu.cpp PROPERTIES COMPILE_DEFINITIONS EGL_NO_X11)
find_library(KV_LIBYUV yuv REQUIRED)
target_link_libraries(castkit PRIVATE PkgConfig::KV_OVERLAY ${KV_LIBYUV})

# The module calls back into the engine, whose library is always loaded when
# the engine opens it: it takes the engine's headers, not its library, which
# would make the two depend on each other.
add_library(castkit_webview MODULE ${CMAKE_CURRENT_LIST_DIR}/html_overlay_page.cpp)
target_include_directories(castkit_webview PRIVATE $<TARGET_PROPERTY:castkit,INCLUDE_DIRECTORIES>)
target_link_libraries(castkit_webview PRIVATE PkgConfig::KV_WEBKIT PkgConfig::KV_OVERLAY)
set_target_properties(castkit_webview PROPERTIES PREFIX "lib" OUTPUT_NAME castkit_webview
  LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:castkit>)
# Whatever shows a page needs the module built.
add_dependencies(castkit castkit_webview)

set(kv_overlay_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
kv_add_test(NAME html_overlay_frames_tests
  SOURCES ${kv_overlay_tests}/html_overlay_frames_test.cpp
  LIBS castkit PkgConfig::KV_OVERLAY)
# Real pages rendered by Debian's WPE WebKit onto the simulated HDMI output.
kv_add_test(NAME html_overlay_page_tests
  SOURCES ${kv_overlay_tests}/html_overlay_page_test.cpp
  LIBS castkit PkgConfig::KV_OVERLAY
  LABELS peer
  HEAVY)
# A program that loads the engine with RTLD_LOCAL, as dlopen's default and
# Python's ctypes do, and shows a page: it links no part of the engine.
kv_add_test(NAME castkit_local_load_tests LABELS peer HEAVY
  SOURCES ${kv_overlay_tests}/castkit_local_load_test.cpp
  LIBS ${CMAKE_DL_LIBS})
if(TARGET castkit_local_load_tests)
  add_dependencies(castkit_local_load_tests castkit)
  target_compile_definitions(castkit_local_load_tests PRIVATE CASTKIT_LIBRARY="$<TARGET_FILE:castkit>")
endif()
