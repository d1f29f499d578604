// A program linked against the engine, as panelui is: it starts the engine and
// the sources named on its command line, waits until they run, then leaves by
// exit() with the status it was given (after castkit_uninit with --uninit).
//
//   engine_exit_peer [--ndi] [--ndi-receive] [--camera units.h264]
//                    [--media file.mp4] [--picture file.jpg] [--song file]
//                    [--replay] [--page url] [--fifo] [--uninit] [--restart]
//                    [--no-init | --after-uninit] [--loop ndi|page]
//                    --status N
//
// --ndi-receive also finds the NDI source this program sends and receives it
// onto the HDMI output. --fifo starts both ends of the FIFO link, each of
// which the other then opens. --restart stops the engine once the sources run
// (castkit_uninit), starts it again and starts the sources again: each must
// run again (status 4 if not; 3 when one does not start the first time).
// --no-init starts the sources without ever starting the engine;
// --after-uninit starts them once the engine was started and stopped.
// --loop starts and stops NDI sending (or the page of --page) over and over
// on a thread of the program's own ("start_loop") while main calls exit(),
// once the source ran; the last exit handler waits for one more round of it
// (a start after the engine's stop).
//
// An exit handler registered before castkit_init runs after the engine's own
// and prints the threads still alive then ("threads left: ...") and how long
// the exit handlers took. Before it calls exit() it prints "exiting at
// <monotonic us>", so that the caller can time the way out. The device root,
// the simulated cards (DEVICE_SIM, ALSA) and a fake v4l2-ctl on PATH come from
// the caller's environment.
#include <linux/videodev2.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "castkit_api.h"
#include "codec_test_support.h"
#include "fifo_link.h"
#include "file_bytes.h"
#include "html_overlay.h"
#include "thread_list.h"
#include "uvc_camera.h"
#include "v4l2_sim.h"

// WebKit keeps small allocations of pages still in flight when the process
// leaves; they are the library's, not the engine's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libWPEWebKit-1.1.so\n"; }

namespace {

using Bytes = std::vector<uint8_t>;

pid_t g_overlay_rx = 0;  // the overlay's rx_thread, known before WebKit starts threads of that name

// The names of this process's threads but the caller's, each followed by a
// space. WebKit's own threads started from the overlay's rx_thread carry its
// name: they show as "rx_thread(web)".
std::string threadNames() {
  std::string names;
  for (const ThreadEntry& t : other_threads())
    names += t.name + (t.name == "rx_thread" && t.tid != g_overlay_rx ? "(web) " : " ");
  return names;
}

// The overlay's rx_thread, the only thread of that name while no page was
// shown, once it has named itself; 0 when none comes within 10 s.
pid_t overlayRxThread() {
  for (int tries = 0; tries < 200; ++tries, std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    for (const ThreadEntry& t : other_threads())
      if (t.name == "rx_thread") return t.tid;
  return 0;
}

uint64_t monotonicUs() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

uint64_t g_exit_us = 0;                  // when main called exit()
std::atomic<unsigned> g_loop_rounds{0};  // rounds of --loop done
bool g_looping = false;

bool waitFor(const std::function<bool()>& ready, int seconds);

void reportThreadsLeft() {
  // The loop goes on through the exit: one more round, a start after the
  // engine's stop, before the threads are listed.
  const unsigned rounds = g_loop_rounds.load();
  if (g_looping && !waitFor([rounds] { return g_loop_rounds.load() > rounds + 1; }, 10))
    fprintf(stderr, "the start loop stopped\n");
  fprintf(stderr, "threads left: %s\n", threadNames().c_str());
  fprintf(stderr, "exit handlers took %llu ms\n", static_cast<unsigned long long>((monotonicUs() - g_exit_us) / 1000));
  fflush(stderr);
}

bool waitFor(const std::function<bool()>& ready, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// An H.264 camera whose frames are the units of a stream of key frames, in turn.
class CameraUnits : public SimFrameSource {
 public:
  explicit CameraUnits(std::vector<Bytes> units) : units_(std::move(units)) {}
  size_t paint(uint8_t* data, size_t capacity, uint32_t, uint32_t, uint32_t, uint64_t sequence) override {
    const Bytes& unit = units_[sequence % units_.size()];
    const size_t n = std::min(capacity, unit.size());
    std::memcpy(data, unit.data(), n);
    return n;
  }

 private:
  std::vector<Bytes> units_;
};

// The camera node beside the board's captures; the caller has plugged it in
// the device root's sysfs as "/dev/video3".
bool addCamera(const std::string& stream) {
  std::vector<Bytes> units = access_units(file_bytes(stream));
  if (units.empty()) return false;
  SimNodeConfig node;
  node.node = "/dev/video3";
  node.card = "simulated camera";
  node.formats = {SimFormat{V4L2_PIX_FMT_H264, {{1920, 1080}}, {sim_interval(30)}}};
  node.source = std::make_shared<CameraUnits>(std::move(units));
  V4l2Sim_Board().addNode(node);
  return true;
}

struct Options {
  bool ndi = false, ndi_receive = false, replay = false, uninit = false, restart = false;
  bool no_init = false, after_uninit = false, fifo = false;
  std::string camera, media, page, picture, song, loop;
  int status = -1;
};

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--ndi")
      o->ndi = true;
    else if (a == "--ndi-receive")
      o->ndi_receive = o->ndi = true;
    else if (a == "--replay")
      o->replay = true;
    else if (a == "--fifo")
      o->fifo = true;
    else if (a == "--uninit")
      o->uninit = true;
    else if (a == "--restart")
      o->restart = true;
    else if (a == "--no-init")
      o->no_init = true;
    else if (a == "--after-uninit")
      o->after_uninit = true;
    else if (a == "--loop" && more)
      o->loop = argv[++i];
    else if (a == "--camera" && more)
      o->camera = argv[++i];
    else if (a == "--media" && more)
      o->media = argv[++i];
    else if (a == "--page" && more)
      o->page = argv[++i];
    else if (a == "--picture" && more)
      o->picture = argv[++i];
    else if (a == "--song" && more)
      o->song = argv[++i];
    else if (a == "--status" && more)
      o->status = atoi(argv[++i]);
    else
      return false;
  }
  const bool loop_ok = o->loop.empty() || o->loop == "ndi" || (o->loop == "page" && !o->page.empty());
  return o->status >= 0 && loop_ok && !(o->no_init && o->after_uninit);
}

bool fail(const char* what) {
  fprintf(stderr, "not started: %s\n", what);
  return false;
}

// The NDI source this program sends, found on the network and received onto
// the HDMI output.
bool receiveOwnSource() {
  for (int tries = 0; tries < 5; ++tries) {
    _ndi_sources_t* list = nullptr;
    unsigned count = 0;
    castkit_ndi_find_source(&list, &count, 3);
    for (unsigned i = 0; list && i < count; ++i)
      if (std::strncmp(list[i].name, "KOVA ", 5) == 0 && castkit_ndi_rx_ctrl_connect_source(list[i].name) == 1)
        return true;
  }
  return false;
}

void ignoreBytes(unsigned char*, int) {}

// Starts each source asked for and waits until it runs.
bool startSources(Options& o) {
  if (!o.camera.empty()) {
    castkit_uvc_camera_enable(true);
    if (!waitFor(kovavesk_uvc_camera_is_capturing, 30)) return fail("camera");
  }
  if (!o.media.empty()) {
    if (castkit_start_play_media_file(&o.media[0]) != 1) return fail("media file");
    if (!waitFor(castkit_media_file_is_playing, 30)) return fail("media file");
  }
  if (!o.picture.empty()) {
    // Shown once the HDMI output has its mode.
    if (!waitFor([&o] { return castkit_picture_display_start(&o.picture[0]) == 1; }, 30)) return fail("picture");
  }
  if (!o.song.empty() && !castkit_start_play_audio_file(&o.song[0])) return fail("song");
  if (o.replay) {
    castkit_delayed_playback_enabled(true);
    if (!castkit_delayed_playback_is_enabled()) return fail("replay");
  }
  if (o.ndi) {
    castkit_ndi_tx_ctrl_push_start(nullptr, 0, 0, 0, 0, 0, true);
    if (!waitFor(castkit_ndi_tx_ctrl_push_working, 30)) return fail("NDI sending");
  }
  if (o.ndi_receive && !receiveOwnSource()) return fail("NDI receiving");
  if (o.fifo && (zark_fifo_server_init(ignoreBytes) != 1 || zark_fifo_client_init(ignoreBytes) != 1))
    return fail("FIFO link");
  if (!o.page.empty()) {
    const uint64_t before = html_overlay().framesExported();
    castkit_start_html_overlay(&o.page[0]);
    // WebKit starts its processes and draws in software: generous.
    if (!waitFor([before] { return html_overlay().framesExported() > before; }, 90)) return fail("web page");
  }
  return true;
}

// NDI sending, or the page, started and stopped over and over on a thread of
// the program's own, held for 0 to 90 ms each way, until the process ends.
void startLoop(const Options& o) {
  g_looping = true;
  std::thread([loop = o.loop, page = o.page]() mutable {
    pthread_setname_np(pthread_self(), "start_loop");
    for (unsigned round = 0;; ++round) {
      const auto hold = std::chrono::milliseconds(round * 37 % 91);
      if (loop == "ndi")
        castkit_ndi_tx_ctrl_push_start(nullptr, 0, 0, 0, 0, 0, true);
      else
        castkit_start_html_overlay(&page[0]);
      std::this_thread::sleep_for(hold);
      if (loop == "ndi")
        castkit_ndi_tx_ctrl_push_stop();
      else
        castkit_stop_html_overlay();
      std::this_thread::sleep_for(hold / 3);
      g_loop_rounds.fetch_add(1);
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    fprintf(stderr,
            "usage: %s [--ndi] [--ndi-receive] [--camera units.h264] [--media file] [--picture file] [--song file] "
            "[--replay] [--page url] [--fifo] [--uninit] [--restart] [--no-init | --after-uninit] [--loop ndi|page] "
            "--status N\n",
            argv[0]);
    return 2;
  }
  if (!options.camera.empty() && !addCamera(options.camera)) {
    fprintf(stderr, "no camera stream in %s\n", options.camera.c_str());
    return 2;
  }
  atexit(reportThreadsLeft);  // before the engine's: runs after it
  if (!options.no_init) {
    castkit_init();
    g_overlay_rx = overlayRxThread();
    if (!g_overlay_rx) {
      fail("web page overlay");
      _exit(3);
    }
    if (options.after_uninit) castkit_uninit();
  }
  if (!startSources(options)) _exit(3);
  if (options.restart) {
    // The engine stopped and started again runs every source again.
    castkit_uninit();
    castkit_init();
    // Without a page shown the overlay's rx_thread was ended: a new one runs.
    if (options.page.empty()) g_overlay_rx = overlayRxThread();
    if (!g_overlay_rx || !startSources(options)) _exit(4);
  }
  if (!options.loop.empty()) {
    startLoop(options);
    if (!waitFor([] { return g_loop_rounds.load() >= 5; }, 60)) _exit(3);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the sources at work
  fprintf(stderr, "threads running: %s\n", threadNames().c_str());
  if (options.uninit) castkit_uninit();
  g_exit_us = monotonicUs();
  fprintf(stderr, "exiting at %llu\n", static_cast<unsigned long long>(g_exit_us));
  fflush(stderr);
  exit(options.status);
}
