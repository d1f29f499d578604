// Web page overlay: WPE WebKit lays out and draws a web page off-screen at
// 1280 x 720; every frame it produces is read back into one of four pinned
// RGBA buffers and queued (rx_thread, which owns WebKit and GLib), and
// tx_thread scales and converts each queued frame to 1920 x 1080 NV12
// straight into the HDMI output ring.
//
// The device renders on the GPU (GBM on "/dev/dri/card0", frames exported as
// EGL images and read back with GL). On a host (DEVICE_SIM) the same threads,
// buffers and messages run with WPEBackend-fdo's shared-memory export instead,
// once the simulated card node exists.
//
// A buffer belongs to rx_thread while its in-use flag is clear and to
// tx_thread from the moment it is queued until tx_thread clears the flag.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform_thread.h"

struct gbm_device;
struct wpe_view_backend_exportable_fdo;
struct _GMainLoop;
struct _GMainContext;

struct EGLFrame {
  int32_t index;
  uint8_t* buffer;
};

class HTMLOverlay {
 public:
  static constexpr int kWidth = 1280, kHeight = 720, kBuffers = 4;
  static constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;  // R, G, B, A
  static constexpr int kOutWidth = 1920, kOutHeight = 1080;
  static constexpr int kOutBytes = kOutWidth * kOutHeight * 3 / 2;  // NV12

  struct Context {
    Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    // Allocates the four buffers (64-byte aligned, locked in memory) once.
    void initialize();
    void finalize();

    wpe_view_backend_exportable_fdo* exportable = nullptr;
    uint8_t* buffers[kBuffers] = {};
    std::atomic<bool> in_use[kBuffers];
    int32_t next_index = 0;
    std::mutex frame_mutex;
    std::deque<EGLFrame> frames;
    std::condition_variable frame_ready;
    std::condition_variable buffer_free;  // tx_thread let go of a buffer
    int32_t drm_fd = -1;
    gbm_device* gbm = nullptr;
    void* egl_display = nullptr;  // EGLDisplay, EGLConfig, EGLSurface, EGLContext
    void* egl_config = nullptr;
    void* egl_surface = nullptr;
    void* egl_context = nullptr;
  };

  struct WebTask {
    explicit WebTask(const char* text) : url(text ? text : "") {}
    std::string url;
  };

  HTMLOverlay() = default;
  HTMLOverlay(const HTMLOverlay&) = delete;
  HTMLOverlay& operator=(const HTMLOverlay&) = delete;

  // Starts rx_thread and tx_thread; later calls find them running.
  void init();
  // Ends the page being shown and tx_thread, and waits for both. rx_thread
  // ends too, unless it has shown a page: WebKit then keeps it as its main
  // thread, which its own clean-up at exit and every later page need, and it
  // waits for the next page until the process leaves by exit() (then it is
  // ended after WebKit's clean-up). A later init starts what was stopped.
  void uninit();
  void addWebTask(const char* url);
  // Drops the pages waiting and ends the one being shown, also one that is
  // being set up at the time.
  void stop();
  void processRx();
  void processTx();
  void initWPE();
  bool initEGLPlatform();
  void dumpEGLInfo();

  // Frame export, shared by both ways frames arrive. countFrame first;
  // storeFrame reads a frame into the next free buffer and queues it. When
  // tx_thread still holds that buffer it waits up to wait_ms for tx_thread to
  // let it go (WebKit draws its next frame only after this one), and drops
  // the frame (false) when it does not: the default wait covers a conversion
  // on a busy processor, so only a stalled tx_thread loses frames.
  // reportRate prints the rate line once a second.
  static constexpr int kHeldBufferWaitMs = 200;
  void countFrame();
  bool storeFrame(const std::function<void(uint8_t* rgba)>& read_back, int wait_ms = kHeldBufferWaitMs);
  void reportRate();

  // One pass of tx_thread: waits up to wait_ms for a queued frame and pushes
  // it into the HDMI output ring; false when none came.
  bool sendFrame(int wait_ms);
  // Scales and converts one 1280 x 720 RGBA buffer into a 1920 x 1080 NV12 slot.
  static void convertFrame(const uint8_t* rgba, char* nv12_slot);
  // Copies one 1280 x 720 ARGB8888 shared-memory frame (bytes B, G, R, A)
  // into an RGBA buffer; false for any other geometry or format.
  static bool readShmFrame(const uint8_t* data, int width, int height, int stride, uint32_t wl_format,
                           uint8_t* rgba);

  bool sharedMemoryFrames() const { return shm_frames_; }
  uint64_t framesExported() const { return exported_total_.load(); }
  // Frames that got a slot of the HDMI output ring.
  uint64_t framesPushed() const { return pushed_total_.load(); }
  int32_t nextIndex() const { return ctx_.next_index; }
  Context& context() { return ctx_; }
  // rx_thread: shows one page until stop() ends its loop. WebKit is not
  // linked into the engine: the page's side lives in the module
  // libcastkit_webview.so, which showPage opens on the first page.
  void runPage(const std::string& url);

 private:
  bool initBackend();
  // Once per process, on the first rx_thread; later ones take over the GPU's
  // context (releaseEGLPlatform let it go when the last one ended).
  bool prepareEGLPlatform();
  void releaseEGLPlatform();
  void endRxThread();  // under lifecycle_
  static void endRxThreadAtExit();
  void showPage(const std::string& url);
  bool initGpu();
  void releaseGpu();

  Context ctx_;
  std::mutex task_mutex_;
  std::deque<std::unique_ptr<WebTask>> tasks_;
  _GMainLoop* main_loop_ = nullptr;      // under task_mutex_
  _GMainContext* loop_context_ = nullptr;  // rx_thread's own, set before the first task is taken
  // Stops so far, and their count when rx_thread took the page it shows: a
  // stop between the two ends that page before its loop runs (under task_mutex_).
  uint64_t stops_ = 0, stops_at_take_ = 0;
  Zarkeno::Event wake_{false, false};
  Zarkeno::PlatformThread rx_thread_, tx_thread_;
  // init, uninit and the end at exit one at a time.
  std::mutex lifecycle_;
  // The threads' loops go on.
  std::atomic<bool> rx_run_{false}, tx_run_{false};
  // rx_thread took a page: WebKit's main thread from then on (under task_mutex_).
  bool webkit_thread_ = false;
  // rx_thread shows a page; page_ended_ says when it has let go of it (under task_mutex_).
  bool showing_ = false;
  std::condition_variable page_ended_;
  // The platform for WebKit is set up (rx_thread's, one thread after the other).
  bool platform_ready_ = false;
  bool shm_frames_ = false;
  uint32_t frame_count_ = 0;  // for the rate line
  std::atomic<uint64_t> exported_total_{0};
  std::atomic<uint64_t> pushed_total_{0};
  bool rate_started_ = false;
  int64_t last_rate_ms_ = 0;
};

// The process-wide overlay. It lives until the process ends and is never
// destroyed: threads still running then (the overlay started without the
// engine) must not meet a torn-down event or condition variable.
HTMLOverlay& html_overlay(void);

// Sets the environment WebKit's own processes read, once per process. The
// engine's start calls it before it starts any thread: setenv while other
// threads call getenv can crash them.
void html_overlay_set_environment(void);
int html_overlay_init(void);
void html_overlay_uninit(void);
int html_overlay_start(char* url);
void html_overlay_stop(void);
// WebKit's network process among this process's children; 0 when none.
int webkit_get_network_process_pid(void);
