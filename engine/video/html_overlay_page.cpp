// rx_thread's WebKit side: the backend, the web view of one page, its
// callbacks and the frame export, and the clean-up after a stop.
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-server.h>
#include <wpe/fdo-egl.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "html_overlay.h"
#include "html_overlay_gpu.h"

namespace {

const char kRedrawScript[] =
    "(function(){  function forceRender() {    requestAnimationFrame(forceRender);    document.body.style.transform = "
    "'translateZ(0)';  }  forceRender();})();";

void on_export_fdo_egl_image(void* data, wpe_fdo_egl_exported_image* image) {
  auto* overlay = static_cast<HTMLOverlay*>(data);
  overlay->countFrame();
  wpe_view_backend_exportable_fdo* exportable = overlay->context().exportable;
  if (!image || !exportable) {
    fprintf(stderr, "Invalid image or exportable\n");
    return;
  }
  overlay->storeFrame(
      [image](uint8_t* rgba) { overlay_read_egl_image(wpe_fdo_egl_exported_image_get_egl_image(image), rgba); });
  wpe_view_backend_exportable_fdo_egl_dispatch_release_exported_image(exportable, image);
  wpe_view_backend_exportable_fdo_dispatch_frame_complete(exportable);
  overlay->reportRate();
}

// The web process hands shared-memory frames when it renders without a GPU.
void on_export_shm_buffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
  auto* overlay = static_cast<HTMLOverlay*>(data);
  overlay->countFrame();
  wpe_view_backend_exportable_fdo* exportable = overlay->context().exportable;
  wl_shm_buffer* shm = buffer ? wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer) : nullptr;
  if (!shm || !exportable) {
    fprintf(stderr, "Invalid image or exportable\n");
    return;
  }
  overlay->storeFrame([shm](uint8_t* rgba) {
    wl_shm_buffer_begin_access(shm);
    if (!HTMLOverlay::readShmFrame(static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)),
                                   wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                                   wl_shm_buffer_get_stride(shm), wl_shm_buffer_get_format(shm), rgba))
      fprintf(stderr, "HTMLOverlay: unexpected frame %dx%d format %u\n", wl_shm_buffer_get_width(shm),
              wl_shm_buffer_get_height(shm), wl_shm_buffer_get_format(shm));
    wl_shm_buffer_end_access(shm);
  });
  wpe_view_backend_exportable_fdo_egl_dispatch_release_shm_exported_buffer(exportable, buffer);
  wpe_view_backend_exportable_fdo_dispatch_frame_complete(exportable);
  overlay->reportRate();
}

const wpe_view_backend_exportable_fdo_egl_client kExportClient = {
    nullptr, on_export_fdo_egl_image, on_export_shm_buffer, nullptr, nullptr};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  printf("on_load_changed: %d\n", int(event));
  // Redraw on every animation frame, so that a static page keeps a steady frame stream.
  if (event == WEBKIT_LOAD_FINISHED) webkit_web_view_run_javascript(view, kRedrawScript, nullptr, nullptr, nullptr);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
  fprintf(stderr, "on_load_failed: %s, error: %s\n", failing_uri, error ? error->message : "");
  return FALSE;
}

void on_frame_displayed(WebKitWebView*, gpointer) {}

void destroy_exportable(gpointer exportable) {
  wpe_view_backend_exportable_fdo_destroy(static_cast<wpe_view_backend_exportable_fdo*>(exportable));
}

}  // namespace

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
  printf("HTMLOverlay WebTask uri=%s\n", url.c_str());
  // The loop is known to stop() before the page starts, so a stop that comes
  // while the view is being made still ends this page.
  GMainLoop* loop = g_main_loop_new(loop_context_, FALSE);
  {
    std::lock_guard<std::mutex> lock(task_mutex_);
    main_loop_ = loop;
  }
  WebKitWebView* view = nullptr;
  guint frame_callback = 0;
  wpe_view_backend_exportable_fdo* exportable =
      wpe_view_backend_exportable_fdo_egl_create(&kExportClient, this, kWidth, kHeight);
  ctx_.exportable = exportable;
  if (!exportable) {
    fprintf(stderr, "wpe_view_backend_exportable_fdo_egl_create failed\n");
  } else if (wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(exportable); !backend) {
    fprintf(stderr, "wpe_view_backend_exportable_fdo_get_view_backend failed\n");
    destroy_exportable(exportable);
  } else if (WebKitWebViewBackend* view_backend = webkit_web_view_backend_new(backend, destroy_exportable, exportable);
             !view_backend) {
    fprintf(stderr, "webkit_web_view_backend_new failed\n");
    destroy_exportable(exportable);
  } else if (view = webkit_web_view_new(view_backend); !view) {
    fprintf(stderr, "webkit_web_view_new failed\n");
  }
  if (view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_webgl(settings, TRUE);
    // Deprecated as a call in this WebKit, still a property.
    g_object_set(settings, "enable-accelerated-2d-canvas", TRUE, nullptr);
    webkit_settings_set_enable_media(settings, TRUE);
    webkit_settings_set_media_content_types_requiring_hardware_support(settings, "video/mp4, video/webm");
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
    frame_callback = webkit_web_view_add_frame_displayed_callback(view, on_frame_displayed, nullptr, nullptr);
    printf("Loading URL: %s\n", url.c_str());
    webkit_web_view_load_uri(view, url.c_str());
    printf("[Main] Running main_loop\n");
    fflush(stdout);
    g_main_loop_run(loop);
  }

  printf("[Main] main loop exit and cleanup...\n");
  if (view) {
    webkit_web_view_remove_frame_displayed_callback(view, frame_callback);
    webkit_web_view_terminate_web_process(view);
    const int network = webkit_get_network_process_pid();
    if (network > 0) {
      kill(network, SIGKILL);
      waitpid(network, nullptr, 0);
    }
    g_object_unref(view);  // destroys the exportable
  }
  ctx_.exportable = nullptr;
  {
    std::lock_guard<std::mutex> lock(task_mutex_);
    main_loop_ = nullptr;
  }
  g_main_loop_unref(loop);
  printf("[Main] main loop exit and cleanup finished.\n");
  fflush(stdout);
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
