// A program linked against the engine, as panelui is: it starts the engine and
// the sources named on its command line, waits until they run, then leaves by
// exit() with the status it was given (after castkit_uninit with --uninit).
//
//   engine_exit_peer [--ndi] [--ndi-receive] [--camera units.h264]
//                    [--media file.mp4] [--picture file.jpg] [--song file]
//                    [--replay] [--page url] [--uninit] [--restart] --status N
//
// --ndi-receive also finds the NDI source this program sends and receives it
// onto the HDMI output. --restart stops the engine once the sources run
// (castkit_uninit), starts it again and starts the sources again: each must
// run again (status 4 if not; 3 when one does not start the first time).
//
// An exit handler registered before castkit_init runs after the engine's own
// and prints the threads still alive then ("threads left: ...") and how long
// the exit handlers took. Before it calls exit() it prints "exiting at
// <monotonic us>", so that the caller can time the way out. The device root,
// the simulated cards (DEVICE_SIM, ALSA) and a fake v4l2-ctl on PATH come from
// the caller's environment.
#include <linux/videodev2.h>
#include <unistd.h>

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

uint64_t g_exit_us = 0;  // when main called exit()

void reportThreadsLeft() {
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
  std::string camera, media, page, picture, song;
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
    else if (a == "--uninit")
      o->uninit = true;
    else if (a == "--restart")
      o->restart = true;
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
  return o->status >= 0;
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
  if (!o.page.empty()) {
    const uint64_t before = html_overlay().framesExported();
    castkit_start_html_overlay(&o.page[0]);
    // WebKit starts its processes and draws in software: generous.
    if (!waitFor([before] { return html_overlay().framesExported() > before; }, 90)) return fail("web page");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    fprintf(stderr,
            "usage: %s [--ndi] [--ndi-receive] [--camera units.h264] [--media file] [--picture file] [--song file] "
            "[--replay] [--page url] [--uninit] [--restart] --status N\n",
            argv[0]);
    return 2;
  }
  if (!options.camera.empty() && !addCamera(options.camera)) {
    fprintf(stderr, "no camera stream in %s\n", options.camera.c_str());
    return 2;
  }
  atexit(reportThreadsLeft);  // before the engine's: runs after it
  castkit_init();
  g_overlay_rx = overlayRxThread();
  if (!g_overlay_rx) fail("web page overlay");
  if (!g_overlay_rx || !startSources(options)) _exit(3);
  if (options.restart) {
    // The engine stopped and started again runs every source again.
    castkit_uninit();
    castkit_init();
    // Without a page shown the overlay's rx_thread was ended: a new one runs.
    if (options.page.empty()) g_overlay_rx = overlayRxThread();
    if (!g_overlay_rx || !startSources(options)) _exit(4);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the sources at work
  fprintf(stderr, "threads running: %s\n", threadNames().c_str());
  if (options.uninit) castkit_uninit();
  g_exit_us = monotonicUs();
  fprintf(stderr, "exiting at %llu\n", static_cast<unsigned long long>(g_exit_us));
  fflush(stderr);
  exit(options.status);
}
