// rx_thread's WPE set-up in the engine: the environment of WebKit's own
// processes, the backend loader and the backend; the page itself is shown by
// the web view module, opened here on the first page.
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wpe/fdo-egl.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>

#include <cstdio>
#include <mutex>

#include "engine_module.h"
#include "html_overlay.h"
#include "html_overlay_gpu.h"
#include "html_overlay_page.h"

void html_overlay_set_environment(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    // For WebKit's own processes; the engine itself reads none of these.
    g_setenv("GST_PLUGIN_PATH", "/usr/lib/gstreamer-1.0", TRUE);
    g_setenv("GST_REGISTRY", "/tmp/gst-registry.bin", TRUE);
    g_setenv("GST_PLUGIN_SCANNER", "/usr/bin/gst-plugin-scanner", TRUE);
    g_setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", TRUE);
    g_setenv("WPE_BACKEND", "fdo", TRUE);
    g_setenv("WEBKIT_WEB_PROCESS_PATH", "/usr/bin/WPEWebProcess", TRUE);
    g_setenv("WEBKIT_INJECTED_BUNDLE_PATH", "/usr/lib/wpe-webkit-1.0/injected-bundle", TRUE);
  });
}

void HTMLOverlay::initWPE() {
  html_overlay_set_environment();
  // The device installs the backend at a fixed path; elsewhere the loader finds it by name.
  const char* device_backend = "/usr/lib/libWPEBackend-fdo-1.0.so.1";
  struct stat st;
  wpe_loader_init(stat(device_backend, &st) == 0 ? device_backend : "libWPEBackend-fdo-1.0.so.1");
}

bool HTMLOverlay::initBackend() {
  if (shm_frames_) {
    if (wpe_fdo_initialize_shm()) return true;
    fprintf(stderr, "wpe_fdo_initialize_shm failed\n");
    return false;
  }
  if (wpe_fdo_initialize_for_egl_display(ctx_.egl_display)) return true;
  fprintf(stderr, "wpe_fdo_initialize_for_egl_display failed\n");
  return false;
}

void HTMLOverlay::showPage(const std::string& url) {
  static ShowPageFn show = nullptr;
  static std::once_flag opened;
  std::call_once(opened, [] {
    show = reinterpret_cast<ShowPageFn>(engine_module_symbol(kWebViewModule, kWebViewSymbol, "HTMLOverlay"));
  });
  static const WebViewEngine engine = {
      [](HTMLOverlay* overlay) { overlay->countFrame(); },
      [](HTMLOverlay* overlay, const std::function<void(uint8_t*)>& read_back) {
        return overlay->storeFrame(read_back);
      },
      [](HTMLOverlay* overlay) { overlay->reportRate(); },
      HTMLOverlay::readShmFrame,
      overlay_read_egl_image,
      webkit_get_network_process_pid,
  };
  // Without the module the page is not shown: rx_thread waits for the next.
  if (show) show(this, url.c_str(), &engine);
}

int webkit_get_network_process_pid(void) {
  // Only our own children: a network process of another program is not ours to
  // end. The bracket keeps the shell running pgrep, also our child, from matching.
  char command[96];
  snprintf(command, sizeof command, "pgrep -P %d -f '[W]PENetworkProcess'", int(getpid()));
  FILE* pipe = popen(command, "r");
  if (!pipe) return 0;
  int pid = 0;
  if (fscanf(pipe, "%d", &pid) != 1) pid = 0;
  pclose(pipe);
  return pid;
}
