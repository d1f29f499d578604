// What the engine and the overlay's web view module (libcastkit_webview.so,
// html_overlay_page.cpp) agree on: the module's file name and its one entry
// point. The module links WPE WebKit, its network library and the rest that
// WebKit brings, so that a process starting the engine loads them only when
// it shows its first page.
#pragma once
#include <cstdint>
#include <functional>

class HTMLOverlay;

constexpr const char* kWebViewModule = "libcastkit_webview.so";
constexpr const char* kWebViewSymbol = "castkit_webview_show_page";

// What the module calls in the engine, handed to it with each page. The
// engine may have been loaded with RTLD_LOCAL (dlopen's default, and
// Python's ctypes'), and then the module can find none of its symbols by
// name; nor does the module link the engine's library, which is built after
// it.
struct WebViewEngine {
  void (*count_frame)(HTMLOverlay* overlay);
  bool (*store_frame)(HTMLOverlay* overlay, const std::function<void(uint8_t* rgba)>& read_back);
  void (*report_rate)(HTMLOverlay* overlay);
  bool (*read_shm_frame)(const uint8_t* data, int width, int height, int stride, uint32_t wl_format, uint8_t* rgba);
  void (*read_egl_image)(void* egl_image, uint8_t* rgba);
  int (*network_process_pid)(void);
};

// HTMLOverlay::runPage(url), in rx_thread.
using ShowPageFn = void (*)(HTMLOverlay* overlay, const char* url, const WebViewEngine* engine);
extern "C" void castkit_webview_show_page(HTMLOverlay* overlay, const char* url, const WebViewEngine* engine);
