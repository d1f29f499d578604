// What the engine and the overlay's web view module (libcastkit_webview.so,
// html_overlay_page.cpp) agree on: the module's file name and its one entry
// point. The module links WPE WebKit, its network library and the rest that
// WebKit brings, so that a process starting the engine loads them only when
// it shows its first page.
#pragma once

class HTMLOverlay;

constexpr const char* kWebViewModule = "libcastkit_webview.so";
constexpr const char* kWebViewSymbol = "castkit_webview_show_page";

// HTMLOverlay::runPage(url), in rx_thread.
using ShowPageFn = void (*)(HTMLOverlay* overlay, const char* url);
extern "C" void castkit_webview_show_page(HTMLOverlay* overlay, const char* url);
