// rx_thread's WebKit side, the module libcastkit_webview.so: the web view of
// one page, its callbacks and the frame export, and the clean-up after a stop.
#include "html_overlay_page.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <wayland-server.h>
#include <wpe/fdo-egl.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "html_overlay.h"

namespace {

// The engine's calls, as the page being shown was handed them (rx_thread only).
const WebViewEngine* g_engine = nullptr;

// Each callback asks for the next animation frame and sets the body's transform again. It is run
// after the load has finished, when document.body exists.
const char kRedrawScript[] =
    "(function(){  function forceRender() {    requestAnimationFrame(forceRender);    document.body.style.transform = "
    "'translateZ(0)';  }  forceRender();})();";

// Takes one GPU frame: count it, have it read back, return the image, let the page draw on. The
// count comes before the check, so an invalid frame is counted too.
void on_export_fdo_egl_image(void* data, wpe_fdo_egl_exported_image* image) {
  auto* overlay = static_cast<HTMLOverlay*>(data);
  g_engine->count_frame(overlay);
  wpe_view_backend_exportable_fdo* exportable = overlay->context().exportable;
  if (!image || !exportable) {
    fprintf(stderr, "Invalid image or exportable\n");
    return;
  }
  // The lambda holds a bare pointer to the image, which is released just below, so it may be run
  // only while store_frame is running.
  g_engine->store_frame(overlay, [image](uint8_t* rgba) {
    g_engine->read_egl_image(wpe_fdo_egl_exported_image_get_egl_image(image), rgba);
  });
  // Done whether or not store_frame kept the frame. The release returns the buffer, and the
  // frame-complete call lets the web process go on; without it the page would stop producing
  // frames.
  wpe_view_backend_exportable_fdo_egl_dispatch_release_exported_image(exportable, image);
  wpe_view_backend_exportable_fdo_dispatch_frame_complete(exportable);
  g_engine->report_rate(overlay);
}

// The web process hands shared-memory frames when it renders without a GPU.
void on_export_shm_buffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
  auto* overlay = static_cast<HTMLOverlay*>(data);
  g_engine->count_frame(overlay);
  wpe_view_backend_exportable_fdo* exportable = overlay->context().exportable;
  wl_shm_buffer* shm = buffer ? wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer) : nullptr;
  if (!shm || !exportable) {
    fprintf(stderr, "Invalid image or exportable\n");
    return;
  }
  g_engine->store_frame(overlay, [shm](uint8_t* rgba) {
    // The web process owns this memory and could shrink it during the read; between begin and end
    // libwayland catches the resulting bus error instead of letting it end the process.
    wl_shm_buffer_begin_access(shm);
    if (!g_engine->read_shm_frame(static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)),
                                  wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                                  wl_shm_buffer_get_stride(shm), wl_shm_buffer_get_format(shm), rgba))
      fprintf(stderr, "HTMLOverlay: unexpected frame %dx%d format %u\n", wl_shm_buffer_get_width(shm),
              wl_shm_buffer_get_height(shm), wl_shm_buffer_get_format(shm));
    wl_shm_buffer_end_access(shm);
  });
  wpe_view_backend_exportable_fdo_egl_dispatch_release_shm_exported_buffer(exportable, buffer);
  wpe_view_backend_exportable_fdo_dispatch_frame_complete(exportable);
  g_engine->report_rate(overlay);
}

// The entries go by position: the first is the older callback for bare EGL images, not used here,
// and the last two are reserved.
const wpe_view_backend_exportable_fdo_egl_client kExportClient = {
    nullptr, on_export_fdo_egl_image, on_export_shm_buffer, nullptr, nullptr};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  printf("on_load_changed: %d\n", int(event));
  // Redraw on every animation frame, so that a static page keeps a steady frame stream.
  if (event == WEBKIT_LOAD_FINISHED) webkit_web_view_run_javascript(view, kRedrawScript, nullptr, nullptr, nullptr);
}

// FALSE lets WebKit's own handling of the error go on. The main loop is not quit, so a failed load
// does not make runPage return.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
  fprintf(stderr, "on_load_failed: %s, error: %s\n", failing_uri, error ? error->message : "");
  return FALSE;
}

void on_frame_displayed(WebKitWebView*, gpointer) {}

// Has the signature of a GLib destroy callback, so that the web view backend can call it when it
// is itself destroyed.
void destroy_exportable(gpointer exportable) {
  wpe_view_backend_exportable_fdo_destroy(static_cast<wpe_view_backend_exportable_fdo*>(exportable));
}

}  // namespace

// Shows one page and blocks in the main loop until that is quit, then takes everything down again.
// The failure branches share the same clean-up at the end, with view still null.
void HTMLOverlay::runPage(const std::string& url) {
  printf("HTMLOverlay WebTask uri=%s\n", url.c_str());
  // The loop is known to stop() before the page starts, so a stop that comes
  // while the view is being made still ends this page; one that came before
  // (after the page was taken) leaves it unshown.
  GMainLoop* loop = g_main_loop_new(loop_context_, FALSE);
  bool stopped;
  {
    // Publishing the loop and comparing the counters under one lock leaves no gap for a stop to
    // fall into. If the page was taken at stops_ 3 and stops_ is now 4, the page is skipped.
    std::lock_guard<std::mutex> lock(task_mutex_);
    main_loop_ = loop;
    stopped = stops_ != stops_at_take_;
  }
  WebKitWebView* view = nullptr;
  guint frame_callback = 0;
  wpe_view_backend_exportable_fdo* exportable =
      stopped ? nullptr : wpe_view_backend_exportable_fdo_egl_create(&kExportClient, this, kWidth, kHeight);
  ctx_.exportable = exportable;
  if (stopped) {
    printf("HTMLOverlay: stopped before it was shown\n");
  } else if (!exportable) {
    fprintf(stderr, "wpe_view_backend_exportable_fdo_egl_create failed\n");
  } else if (wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(exportable); !backend) {
    fprintf(stderr, "wpe_view_backend_exportable_fdo_get_view_backend failed\n");
    // Nothing owns the exportable yet. Once webkit_web_view_backend_new succeeds, its destroy
    // callback does this, and a call here would free it twice.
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
    // Connected before the load starts, so that its first events are not missed.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
    frame_callback = webkit_web_view_add_frame_displayed_callback(view, on_frame_displayed, nullptr, nullptr);
    printf("Loading URL: %s\n", url.c_str());
    webkit_web_view_load_uri(view, url.c_str());
    printf("[Main] Running main_loop\n");
    // The loop may run for a long time, and buffered output would stay unseen until it ends.
    fflush(stdout);
    g_main_loop_run(loop);
  }

  printf("[Main] main loop exit and cleanup...\n");
  if (view) {
    webkit_web_view_remove_frame_displayed_callback(view, frame_callback);
    webkit_web_view_terminate_web_process(view);
    const int network = g_engine->network_process_pid();
    // 0 means that no such process was found, and kill with pid 0 would signal this whole process
    // group.
    if (network > 0) {
      kill(network, SIGKILL);
      // The process is our child, so it has to be reaped or it would stay a zombie.
      waitpid(network, nullptr, 0);
    }
    g_object_unref(view);  // destroys the exportable
  }
  // Gone with the view; the export callbacks test this pointer and give up on null.
  ctx_.exportable = nullptr;
  {
    // Cleared under the lock before the loop is released, so that another thread holding the lock
    // cannot pick up a freed loop.
    std::lock_guard<std::mutex> lock(task_mutex_);
    main_loop_ = nullptr;
  }
  g_main_loop_unref(loop);
  printf("[Main] main loop exit and cleanup finished.\n");
  fflush(stdout);
}

// C linkage keeps the name unmangled, as the lookup by kWebViewSymbol needs. The engine table is
// kept by pointer and must outlive the page; url must not be null, since a std::string is made
// from it.
extern "C" void castkit_webview_show_page(HTMLOverlay* overlay, const char* url, const WebViewEngine* engine) {
  g_engine = engine;
  overlay->runPage(url);
}
