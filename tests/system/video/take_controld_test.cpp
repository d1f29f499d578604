// A take on the front panel of a running controld, seen through the engine's
// captures. controld runs whole on the simulated board (boards on its serial
// ports, HDMI chips with 1080p60 on inputs 0-3, the simulated FPGA publishing
// what it shows); this process holds the engine's programme capture and
// multiview previews on the simulated capture nodes. The panel's take key
// report must put the preset input on the programme frames and the programme
// window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "fpga_state.h"
#include "hdmi_capture.h"
#include "hdmi_frames.h"
#include "multiview_previews.h"
#include "netns.h"
#include "peer_process.h"
#include "v4l2_port.h"
#include "v4l2_sim.h"

namespace {

std::atomic<uint32_t> g_centre{0};
std::atomic<int> g_frames{0};

uint32_t pack(Yuv c) { return uint32_t(c.y) << 16 | uint32_t(c.u) << 8 | c.v; }

int programmeFrame(void* data, int length, _Zarkeno_Video_Format_Enum f) {
  const int w = int(f.width), h = int(f.height);
  if (length < w * h * 3 / 2) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const int x = w / 2, y = h / 2;
  const uint8_t* uv = p + size_t(w) * h + size_t(y / 2) * w + (x & ~1);
  g_centre = pack(Yuv{p[size_t(y) * w + x], uv[0], uv[1]});
  ++g_frames;
  return 0;
}

bool waitFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The input a composition shows at its centre: its layer 0, full screen,
// with layer 1 off (controld's default layers); -1 otherwise.
int fullScreenInput(const FpgaVideoState& s, bool programme) {
  const FpgaLayerState &l0 = s.layer(programme, 0), &l1 = s.layer(programme, 1);
  if (!l0.on || l1.on || l0.x != 0 || l0.y != 0 || l0.width != s.output_width || l0.height != s.output_height)
    return -1;
  return l0.input;
}

bool programmeShows(int input) {
  const uint32_t want = pack(yuv_of(sim_input_colour(input)));
  const int after = g_frames;
  return waitFor([&] { return g_frames > after + 1 && g_centre == want; }, 15000);
}

bool programmeWindowShows(int input) {
  std::vector<char> rgb(744 * 420 * 3);
  const Rgb want = sim_input_colour(input);
  return waitFor(
      [&] {
        int w = 0, h = 0, fourcc = 0;
        if (kovavesk_pop_buf_from_fifo_pgm_image_to_qt(rgb.data(), &w, &h, &fourcc) <= 0) return false;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(h / 2) * w + w / 2) * 3;
        return std::abs(p[0] - want.r) < 12 && std::abs(p[1] - want.g) < 12 && std::abs(p[2] - want.b) < 12;
      },
      15000);
}

void panel(const std::string& root, const std::string& line) {
  std::ofstream(root + "/dev/boards.ctl") << line << "\n";
}

TEST(TakeThroughControld, PanelTakePutsThePresetInputOnTheProgrammeCaptures) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    ASSERT_EQ(system(("DEVICE_ROOT='" + r + "' sh -c '. " + RUN_D + "/board_files.sh' >/dev/null").c_str()), 0);
    // Shell tools the programme capture runs: quiet stand-ins on PATH.
    const std::string bin = r + "/host-bin";
    mkdir(bin.c_str(), 0755);
    for (const char* tool : {"media-ctl", "v4l2-ctl"}) {
      const std::string path = bin + "/" + tool;
      std::ofstream(path) << "#!/bin/sh\nexit 0\n";
      chmod(path.c_str(), 0755);
    }
    setenv("PATH", (bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "")).c_str(), 1);
    root.prepare(kPreviewJpegFile);

    const std::string boards_log = r + "/boards.log", chips_log = r + "/chips.log", log = r + "/controld.log";
    PeerProcess boards({BOARD_SIM_PATH, r}, boards_log);
    PeerProcess chips({HDMICHIP_SIM_PATH, r}, chips_log);
    ASSERT_TRUE(waitFor([&] { return root.exists("/dev/boards.ctl") && root.exists("/dev/hdmichip.ctl"); }, 5000))
        << boards.log() << chips.log();
    PeerProcess controld({CONTROLD_PATH}, log, {"DEVICE_SIM=1"});

    // The engine's side: programme capture under its supervisor, multiview
    // previews cut into windows.
    v4l2_use_port(&V4l2Sim_Board());
    kovavesk_qt_display_set_mode_crop_pvw_image(1);
    _InputVideoDevStruct programme;
    programme.callback = programmeFrame;
    programme.cpu_core = 3;
    ASSERT_EQ(kovavesk_dvp_video_init(), 0);
    rk3568_csi_dev_detect_init();
    ASSERT_EQ(csi_dev_ctrl_init(&programme), 0);

    // controld has powered on once both compositions show a locked input.
    FpgaVideoState s;
    const bool up = waitFor(
        [&] { return fpga_state_read(&s) && fullScreenInput(s, true) >= 0 && fullScreenInput(s, false) >= 0; }, 40000);
    EXPECT_TRUE(up) << readText(r + "/tmp/fpga_sim.state") << controld.log().substr(0, 4000);
    if (up) {
      const int before = fullScreenInput(s, true), preset = fullScreenInput(s, false);
      ASSERT_NE(before, preset);
      EXPECT_TRUE(programmeShows(before)) << "programme frames before the take";
      EXPECT_TRUE(programmeWindowShows(before)) << "programme window before the take";

      panel(r, "panel frame 0x78 0 0 0 0");  // the take key: cut from preset to programme
      EXPECT_TRUE(programmeShows(preset)) << "programme frames after the take\n" << controld.log().substr(0, 4000);
      EXPECT_TRUE(programmeWindowShows(preset)) << "programme window after the take";
      ASSERT_TRUE(fpga_state_read(&s));
      EXPECT_EQ(fullScreenInput(s, true), preset);
    }

    rk3568_csi_dev_detect_uninit();
    csi_dev_ctrl_uninit(&programme);
    kovavesk_dvp_video_uninit();
    kovavesk_qt_display_set_mode_crop_pvw_image(0);
    v4l2_use_port(nullptr);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
