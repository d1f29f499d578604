/*
 * Runs the engine's capture and previews on the simulated V4L2 board and checks by colour which
 * input they show. Each programme frame passes through a callback that leaves its centre colour
 * and a running count in two atomics, which the test thread polls. The preview window is checked
 * by popping its RGB pictures instead. The simulated port must be in place before the captures
 * start and is removed after they stop.
 */
#include "programme_captures.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "hdmi_frames.h"
#include "multiview_previews.h"
#include "v4l2_port.h"
#include "v4l2_sim.h"

namespace {

// The programme capture's latest frame: the colour at its centre.
std::atomic<uint32_t> g_centre{0};
std::atomic<int> g_frames{0};

// Packs the colour into one word, so a single atomic holds it whole: Y 16, U 128, V 128 becomes
// 0x108080.
uint32_t pack(Yuv c) { return uint32_t(c.y) << 16 | uint32_t(c.u) << 8 | c.v; }

int programmeFrame(void* data, int length, _Zarkeno_Video_Format_Enum f) {
  const int w = int(f.width), h = int(f.height);
  if (length < w * h * 3 / 2) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const int x = w / 2, y = h / 2;
  // Chroma has half the rows, and clearing the low bit of x lands on the U of a pair. At 1920x1080
  // the centre is row 270, byte 960 of the chroma plane.
  const uint8_t* uv = p + size_t(w) * h + size_t(y / 2) * w + (x & ~1);
  // The colour is stored before the count rises, so a reader that sees the new count does not get
  // an older colour.
  g_centre = pack(Yuv{p[size_t(y) * w + x], uv[0], uv[1]});
  ++g_frames;
  return 0;
}

// Long enough for a capture to be restarted once (a first frame that misses
// the select time-out on a loaded machine costs a 5 s restart pause).
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace

std::string quietCaptureTools(const TempDeviceRoot& root) {
  const std::string bin = root.root() + "/host-bin";
  mkdir(bin.c_str(), 0755);
  for (const char* tool : {"media-ctl", "v4l2-ctl"}) {
    const std::string path = bin + "/" + tool;
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    chmod(path.c_str(), 0755);
  }
  const std::string before = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + before).c_str(), 1);
  return before;
}

bool ProgrammeCaptures::start() {
  v4l2_use_port(&V4l2Sim_Board());
  kovavesk_qt_display_set_mode_crop_pvw_image(1);
  if (kovavesk_dvp_video_init() != 0) return false;
  programme_.callback = programmeFrame;
  programme_.cpu_core = 3;
  rk3568_csi_dev_detect_init();
  return csi_dev_ctrl_init(&programme_) == 0;
}

void ProgrammeCaptures::stop() {
  rk3568_csi_dev_detect_uninit();
  csi_dev_ctrl_uninit(&programme_);
  kovavesk_dvp_video_uninit();
  kovavesk_qt_display_set_mode_crop_pvw_image(0);
  v4l2_use_port(nullptr);
}

bool ProgrammeCaptures::programmeShows(int input) {
  const uint32_t want = pack(yuv_of(sim_input_colour(input)));
  // Two further frames are required, since the next one counted may already have been in progress:
  // from 10, the count must reach 12.
  const int after = g_frames;
  return waitFor([&] { return g_frames > after + 1 && g_centre == want; });
}

bool ProgrammeCaptures::programmeWindowShows(int input) {
  std::vector<char> rgb(744 * 420 * 3);
  const Rgb want = sim_input_colour(input);
  return waitFor([&] {
    int w = 0, h = 0, fourcc = 0;
    // No picture yet counts as not shown, and waitFor polls again.
    if (kovavesk_pop_buf_from_fifo_pgm_image_to_qt(rgb.data(), &w, &h, &fourcc) <= 0) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(h / 2) * w + w / 2) * 3;
    return std::abs(p[0] - want.r) < 12 && std::abs(p[1] - want.g) < 12 && std::abs(p[2] - want.b) < 12;
  });
}
