#include "engine_start.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio_file_player.h"
#include "avlog.h"
#include "castkit_api.h"
#include "devroot.h"
#include "engine_gate.h"
#include "fifo_link.h"
#include "net_monitors.h"
#include "output_format.h"
#include "outputs/uvc_ctrl.h"
#include "html_overlay.h"
#include "media_file_ctrl.h"
#include "ndi_discovery.h"
#include "ndi_hx_sender.h"
#include "ndi_rx_output.h"
#include "pgm_audio.h"
#include "recording_control.h"
#include "rkrga.h"
#include "rtmp_pusher.h"
#include "still_pictures.h"
#include "systick.h"
#include "thread_services.h"
#include "udisk_ctrl.h"
#include "uvc_camera.h"

namespace {

constexpr char kVersion[] = "v2.70-20250212";
constexpr int kCrashFrames = 10;
// How long a stop at exit may take before the process leaves without it.
constexpr auto kExitStopLimit = std::chrono::seconds(10);

// Set by castkit_init, cleared by a stop; castkit_init runs as a start of the
// gate, so no stop runs beside it.
std::atomic<bool> g_started{false};
std::mutex g_stop_lock;  // one stop at a time
std::atomic<bool> g_stopped_at_exit{false};
int g_hw_version = 0;
std::atomic<bool> g_memory_report{false};

// Only async-signal-safe work: backtrace was primed when the handler was
// installed, so it allocates nothing here.
void onSigbus(int) {
  void* frames[kCrashFrames];
  const int count = backtrace(frames, kCrashFrames);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  _exit(1);
}

void installCrashHandlers() {
  void* frames[2];
  backtrace(frames, 2);  // loads the unwinder now, outside any signal
  struct sigaction bus {};
  bus.sa_handler = onSigbus;
  sigemptyset(&bus.sa_mask);
  sigaction(SIGBUS, &bus, nullptr);

  struct sigaction pipe {};
  pipe.sa_handler = handle_pipe;
  sigemptyset(&pipe.sa_mask);
  pipe.sa_flags = 0;
  sigaction(SIGPIPE, &pipe, nullptr);
}

void runSteps(const EngineStep* steps, int count) {
  for (int i = 0; i < count; ++i)
    if (steps[i].run) steps[i].run();
}

template <int N>
void runSteps(const EngineStep (&steps)[N]) {
  runSteps(steps, N);
}

// One stop at a time (castkit_uninit, the stop at exit), with no start
// running beside it. An engine that is not running has only the caller's
// sources to stop, and only at exit.
void stopEngine(bool at_exit) {
  std::lock_guard<std::mutex> one(g_stop_lock);
  EngineStopWindow window(at_exit);
  if (g_started.load()) {
    g_memory_report.store(false);
    runSteps(engine_steps().sources_stop);
    kovavesk_ctrl_all_uninit();
    runSteps(engine_steps().base_stop);
    g_started.store(false);
  } else if (at_exit) {
    runSteps(engine_steps().sources_stop);
  }
  // The FIFO link runs apart from the engine, until the process leaves.
  if (at_exit) fifo_link_stop();
}

// A program that leaves by exit() without castkit_uninit (Qt on a lost
// display, main returning) stops the engine here, with castkit_uninit, which
// ends and joins every thread the engine started (but the web page's rx_thread
// once WebKit runs on it: that one ends after WebKit's own clean-up,
// html_overlay.h). An engine that is not running (never started, or stopped by
// castkit_uninit) still has what the caller started beside it stopped here:
// the exports act without the engine. From here on no start passes
// (engine_gate.h). The hook is registered with the first start and each start
// of the engine, after the library's file-level objects were made (and again
// after each module opens and once WebKit draws: see
// engine_register_stop_at_exit), so it runs before they are destroyed: no
// engine thread meets them half gone. It runs once, whichever registration
// comes first. A stop that hangs ends the process after kExitStopLimit, with
// the status it was leaving with.
void stopAtExit(int status, void*) {
  if (g_stopped_at_exit.exchange(true)) return;
  std::mutex mutex;
  std::condition_variable stopped_cv;
  bool stopped = false;
  std::thread limit;
  try {
    limit = std::thread([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (stopped_cv.wait_for(lock, kExitStopLimit, [&] { return stopped; })) return;
      fprintf(stderr, "castkit: the engine's stop at exit ran out of time\n");
      _exit(status);
    });
  } catch (const std::system_error&) {
    // No thread to bound it: the stop runs unbounded.
  }
  printf("castkit: stopping the engine at exit\n");
  fflush(stdout);
  stopEngine(true);
  printf("castkit: engine stopped at exit\n");
  fflush(stdout);
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
  }
  stopped_cv.notify_one();
  if (limit.joinable()) limit.join();
}

}  // namespace

void kovavesk_read_hw_version(void) {
  const std::string path = device_path("/sys/class/gpio/gpio40/value");
  if (access(path.c_str(), F_OK) != 0) return;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  char value[3];
  const ssize_t n = read(fd, value, sizeof value);  // a folder reads nothing
  close(fd);
  if (n >= 1 && value[0] == '1') g_hw_version = 1;
}

int kovavesk_get_hw_version(void) { return g_hw_version; }

void handle_pipe(int) {}

void* print_free_msg(void*) {
  for (unsigned pass = 1; g_memory_report.load(); ++pass) {
    if (pass % 60 == 2) system_cmd("date && free");
    systick_delayMs(1000);
  }
  return nullptr;
}

EngineSteps engine_default_steps(void) {
  return EngineSteps{
      {{"udisk_ctrl_thread_process_init", udisk_ctrl_thread_process_init}, {"log_init", log_init}},
      {{"uvc_gadget_ctrl_init", [] { uvc_gadget_ctrl_init(); }},
       {"rkrga_api_init", [] { rkrga_api_init(); }},
       {"kovavesk_audio_ctrl_init_all", [] { kovavesk_audio_ctrl_init_all(); }},
       {"kovavesk_video_ctrl_init", kovavesk_video_ctrl_init},
       {"rtmp_pusher_ctrl_init", [] { rtmp_pusher_ctrl_init(); }},
       {"kovavesk_media_file_ctrl_init", [] { kovavesk_media_file_ctrl_init(); }},
       {"html_overlay_init", [] { html_overlay_init(); }}},
      {{"kovavesk_stop_record_media_file", kovavesk_stop_record_media_file},
       {"ndi_hx_tx_ctrl_uninit", ndi_hx_tx_ctrl_uninit},
       {"kovavesk_ndi_rx_ctrl_disconnect_source", kovavesk_ndi_rx_ctrl_disconnect_source},
       {"ndi_find_source_release", ndi_find_source_release},
       {"kovavesk_uvc_camera_enable", [] { kovavesk_uvc_camera_enable(false); }},
       {"kovavesk_picture_display_stop", kovavesk_picture_display_stop},
       {"audio_file_ctrl_play_stop", [] { audio_file_ctrl_play_stop(); }},
       {"html_overlay_uninit", html_overlay_uninit}},
      {{"kovavesk_media_file_ctrl_uninit", kovavesk_media_file_ctrl_uninit},
       {"kovavesk_audio_ctrl_uninit_all", kovavesk_audio_ctrl_uninit_all},
       {"kovavesk_video_ctrl_uninit", kovavesk_video_ctrl_uninit},
       {"rtmp_pusher_ctrl_uninit", [] { rtmp_pusher_ctrl_uninit(); }},
       {"rkrga_api_uninit", rkrga_api_uninit},
       {"uvc_gadget_ctrl_uninit", [] { uvc_gadget_ctrl_uninit(); }}},
      {{"log_uninit", log_uninit},
       {"udisk_ctrl_thread_process_uninit", udisk_ctrl_thread_process_uninit},
       {"cpu_info_monitor_thread_uninit", cpu_info_monitor_thread_uninit}},
  };
}

EngineSteps& engine_steps(void) {
  static EngineSteps steps = engine_default_steps();
  return steps;
}

void kovavesk_ctrl_all_init(void) { runSteps(engine_steps().modules_start); }

void kovavesk_ctrl_all_uninit(void) { runSteps(engine_steps().modules_stop); }

void castkit_init() {
  kovavesk_read_hw_version();
  printf("== hw version is :%d ---\n", g_hw_version);
  printf("== sdk version is :%s ---\n", kVersion);
  fflush(stdout);
  EngineStartGate start("castkit_init");
  if (!start.passed() || g_started.exchange(true)) return;
  installCrashHandlers();
  // Before the first thread: the engine's threads read the environment
  // (device paths) all the time, and setenv under a getenv can crash them.
  html_overlay_set_environment();
  runSteps(engine_steps().base_start);
  kovavesk_ctrl_all_init();
  engine_register_stop_at_exit();
}

void castkit_uninit() { stopEngine(false); }

const char* castkit_version() { return kVersion; }

void engine_register_stop_at_exit(void) { on_exit(stopAtExit, nullptr); }
