// The overlay's threads, task queue, frame buffers and the tx path.
#include "html_overlay.h"

#include <glib.h>
#include <libyuv/convert_from_argb.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <wayland-server-protocol.h>

#include "engine_start.h"
#include "fourcc.h"
#include "hdmitx_display.h"
#include "rkrga.h"
#include "systick.h"

namespace {

constexpr uint32_t kBlitterRGBA8888 = 0x000;  // the blitter's own surface value for 32-bit R, G, B, A

HTMLOverlay* const g_overlay = new HTMLOverlay;

}  // namespace

HTMLOverlay& html_overlay(void) { return *g_overlay; }

HTMLOverlay::Context::Context() {
  for (auto& flag : in_use) flag.store(false);
}

void HTMLOverlay::Context::initialize() {
  for (int i = 0; i < kBuffers; ++i) {
    if (!buffers[i]) {
      buffers[i] = static_cast<uint8_t*>(std::aligned_alloc(64, kFrameBytes));
      // Locking can fail under a small RLIMIT_MEMLOCK; the buffers work unlocked.
      if (buffers[i] && mlock(buffers[i], kFrameBytes) != 0) perror("HTMLOverlay mlock");
    }
    in_use[i].store(false);
  }
  next_index = 0;
}

void HTMLOverlay::Context::finalize() {
  for (auto& buffer : buffers) {
    if (!buffer) continue;
    munlock(buffer, kFrameBytes);
    std::free(buffer);
    buffer = nullptr;
  }
  exportable = nullptr;
}

void HTMLOverlay::init() {
  std::lock_guard<std::mutex> lock(lifecycle_);
  // Here, not in rx_thread. The engine's start has set the environment
  // before its first thread; this sets it for a caller that starts the
  // overlay alone.
  if (!rx_thread_.holdsThread()) {
    initWPE();
    rx_run_.store(true);
    rx_thread_ = Zarkeno::PlatformThread::spawn([this] { processRx(); }, "rx_thread",
                                                Zarkeno::ThreadAttributes().setPriority(1));
  }
  if (!tx_thread_.holdsThread()) {
    tx_run_.store(true);
    tx_thread_ = Zarkeno::PlatformThread::spawn([this] { processTx(); }, "tx_thread",
                                                Zarkeno::ThreadAttributes().setPriority(1));
  }
}

void HTMLOverlay::uninit() {
  std::lock_guard<std::mutex> lock(lifecycle_);
  stop();
  bool webkit_thread;
  {
    std::unique_lock<std::mutex> tasks(task_mutex_);
    page_ended_.wait(tasks, [this] { return !showing_; });
    webkit_thread = webkit_thread_;
  }
  if (!webkit_thread) endRxThread();
  tx_run_.store(false);
  tx_thread_.stop();
  // No frame is on its way any more: every buffer is free for the next start.
  std::lock_guard<std::mutex> frames(ctx_.frame_mutex);
  ctx_.frames.clear();
  for (auto& flag : ctx_.in_use) flag.store(false);
}

void HTMLOverlay::endRxThread() {
  rx_run_.store(false);
  stop();
  wake_.Set();
  rx_thread_.stop();
}

// Registered before WebKit is first loaded, so it runs after WebKit's own
// clean-up at exit, which needs WebKit's main thread alive.
void HTMLOverlay::endRxThreadAtExit() {
  HTMLOverlay& overlay = html_overlay();
  std::lock_guard<std::mutex> lock(overlay.lifecycle_);
  overlay.endRxThread();
}

void HTMLOverlay::addWebTask(const char* url) {
  {
    std::lock_guard<std::mutex> lock(task_mutex_);
    tasks_.push_back(std::make_unique<WebTask>(url));
  }
  wake_.Set();
  printf("=============HTMLOverlay::addWebTask\n");
}

namespace {

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

void HTMLOverlay::stop() {
  std::lock_guard<std::mutex> lock(task_mutex_);
  tasks_.clear();
  ++stops_;
  printf("=============HTMLOverlay::stop\n");
  if (!main_loop_) return;
  // The quit runs in rx_thread, on the context its loop iterates.
  GSource* idle = g_idle_source_new();
  g_source_set_callback(idle, quit_loop, g_main_loop_ref(main_loop_), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
  g_source_attach(idle, loop_context_);
  g_source_unref(idle);
}

void HTMLOverlay::processRx() {
  // WebKit and the backend attach their sources to the thread-default context;
  // our own keeps them off the default one, which the host program may iterate.
  loop_context_ = g_main_context_new();
  g_main_context_push_thread_default(loop_context_);
  if (prepareEGLPlatform()) {
    while (rx_run_.load()) {
      wake_.Wait(-1);
      std::string url;
      {
        std::lock_guard<std::mutex> lock(task_mutex_);
        if (!rx_run_.load() || tasks_.empty()) continue;
        url = tasks_.front()->url;
        tasks_.pop_front();
        stops_at_take_ = stops_;
        if (!webkit_thread_) atexit(endRxThreadAtExit);
        webkit_thread_ = true;
        showing_ = true;
      }
      showPage(url);
      {
        std::lock_guard<std::mutex> lock(task_mutex_);
        showing_ = false;
      }
      page_ended_.notify_all();
    }
    releaseEGLPlatform();
  }
  g_main_context_pop_thread_default(loop_context_);
  g_main_context_unref(loop_context_);
  loop_context_ = nullptr;
}

void HTMLOverlay::processTx() {
  while (tx_run_.load()) sendFrame(100);
}

void HTMLOverlay::countFrame() {
  // WebKit's file-level objects exist once it draws: the engine's stop at exit
  // is registered again to run before they go, while the page is still ours to end.
  static std::once_flag drawn;
  std::call_once(drawn, engine_register_stop_at_exit);
  ++frame_count_;
  exported_total_.fetch_add(1, std::memory_order_relaxed);
  if (!rate_started_) {
    rate_started_ = true;
    last_rate_ms_ = system_time_millis();
  }
}

bool HTMLOverlay::storeFrame(const std::function<void(uint8_t* rgba)>& read_back, int wait_ms) {
  const int index = ctx_.next_index;
  bool free_now;
  {
    // Woken as soon as tx_thread has converted the frame in it: a converter
    // that is merely behind costs a wait, not the frame.
    std::unique_lock<std::mutex> lock(ctx_.frame_mutex);
    free_now = ctx_.buffer_free.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                         [&] { return !ctx_.in_use[index].load(std::memory_order_acquire); });
  }
  if (!free_now) {
    printf("push frame failed\n");
    return false;
  }
  read_back(ctx_.buffers[index]);
  {
    std::lock_guard<std::mutex> lock(ctx_.frame_mutex);
    ctx_.frames.push_back(EGLFrame{index, ctx_.buffers[index]});
    ctx_.in_use[index].store(true, std::memory_order_release);
    ctx_.frame_ready.notify_one();
  }
  ctx_.next_index = (index + 1) % kBuffers;
  return true;
}

void HTMLOverlay::reportRate() {
  const int64_t now = system_time_millis();
  if (now - last_rate_ms_ < 1000) return;
  printf("++++FPS = %u\n", frame_count_);
  frame_count_ = 0;
  last_rate_ms_ = now;
}

bool HTMLOverlay::sendFrame(int wait_ms) {
  EGLFrame frame;
  {
    std::unique_lock<std::mutex> lock(ctx_.frame_mutex);
    if (!ctx_.frame_ready.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return !ctx_.frames.empty(); }))
      return false;
    frame = ctx_.frames.front();
    ctx_.frames.pop_front();
  }
  char* slot = nullptr;
  if (kovavesk_hdmitx_display_push_image_start(&slot, kOutBytes, kOutWidth, kOutHeight, int(FOURCC_NV12)) >= 0) {
    convertFrame(frame.buffer, slot);
    kovavesk_hdmitx_display_push_image_end();
    pushed_total_.fetch_add(1, std::memory_order_relaxed);
  }
  {
    std::lock_guard<std::mutex> lock(ctx_.frame_mutex);
    ctx_.in_use[frame.index].store(false, std::memory_order_release);
  }
  ctx_.buffer_free.notify_one();
  return true;
}

void HTMLOverlay::convertFrame(const uint8_t* rgba, char* nv12_slot) {
  // The blitter's status is not examined: the slot is committed in any case.
  rkrga_simple_cvtcolor_image(const_cast<uint8_t*>(rgba), nv12_slot, kWidth, kHeight, kBlitterRGBA8888, kOutWidth,
                              kOutHeight, FOURCC_NV12);
}

bool HTMLOverlay::readShmFrame(const uint8_t* data, int width, int height, int stride, uint32_t wl_format,
                               uint8_t* rgba) {
  if (!data || width != kWidth || height != kHeight || stride < kWidth * 4) return false;
  if (wl_format != WL_SHM_FORMAT_ARGB8888 && wl_format != WL_SHM_FORMAT_XRGB8888) return false;
  // Rows come top-down, as the output shows them.
  return libyuv::ARGBToABGR(data, stride, rgba, kWidth * 4, kWidth, kHeight) == 0;
}

int html_overlay_init(void) {
  html_overlay().init();
  return 0;
}

void html_overlay_uninit(void) { html_overlay().uninit(); }

int html_overlay_start(char* url) {
  if (url) html_overlay().addWebTask(url);
  return 0;
}

void html_overlay_stop(void) { html_overlay().stop(); }
