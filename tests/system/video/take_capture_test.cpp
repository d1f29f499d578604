// A take seen through the engine's captures. The daemon's layer and take code
// drives the simulated FPGA; the FPGA publishes what it shows; the simulated
// capture nodes paint that; the engine's programme capture and multiview
// previews read it. After a take the programme frames and the programme
// window carry the colour of the input the preset showed before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "file.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "hdmi_capture.h"
#include "hdmi_frames.h"
#include "layers.h"
#include "multiview_previews.h"
#include "out_format.h"
#include "settings.h"
#include "take.h"
#include "v4l2_port.h"
#include "v4l2_sim.h"

namespace {

constexpr int kProgrammeInput = 0, kPresetInput = 2;

// The programme capture's latest frame: the colour at its centre.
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

// Long enough for a capture to be restarted once (a first frame that misses
// the select time-out on a loaded machine costs a 5 s restart pause).
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class TakeThroughCaptures : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shell tools the programme capture runs: quiet stand-ins on PATH.
    const std::string bin = root.root() + "/host-bin";
    mkdir(bin.c_str(), 0755);
    for (const char* tool : {"media-ctl", "v4l2-ctl"}) {
      const std::string path = bin + "/" + tool;
      std::ofstream(path) << "#!/bin/sh\nexit 0\n";
      chmod(path.c_str(), 0755);
    }
    old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);

    // The daemon on the simulated FPGA, 1080p60 out.
    root.writeFile("/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset", "");
    root.writeFile(kClockGenNode, "");
    root.prepare(kPreviewJpegFile);
    FPGA_UsePort(&fpga);
    FPGA_ResetLinkState();
    FPGA_SpiOpen();
    SdData_MakeDir();
    Settings_ResetForTests();
    Settings_Init();
    ClockGen_Open();
    OutFmt_Apply(0, 10);
    UserSetting* u = GetUserSetting();
    for (int port = 0; port < 16; ++port) UserSetting_SetInputTiming(port, 10);
    u->workMode = 1;  // preset and programme
    u->transitionEffect = kEffectCut;
    placeFullScreen(&u->pgmLayer[0], kProgrammeInput);
    placeFullScreen(&GetViewSetting()->pstLayer[0], kPresetInput);
    u->pgmLayer[1].on = 0;
    GetViewSetting()->pstLayer[1].on = 0;
    for (int n = 0; n < 2; ++n) {
      PgmLayer_Refresh(n, 0);
      PstLayer_Refresh(n, 0);
    }

    // The engine's captures on the simulated board.
    v4l2_use_port(&V4l2Sim_Board());
    kovavesk_qt_display_set_mode_crop_pvw_image(1);
    ASSERT_EQ(kovavesk_dvp_video_init(), 0);
    programme.callback = programmeFrame;
    programme.cpu_core = 3;
    rk3568_csi_dev_detect_init();
    ASSERT_EQ(csi_dev_ctrl_init(&programme), 0);
  }
  void TearDown() override {
    rk3568_csi_dev_detect_uninit();
    csi_dev_ctrl_uninit(&programme);
    kovavesk_dvp_video_uninit();
    kovavesk_qt_display_set_mode_crop_pvw_image(0);
    v4l2_use_port(nullptr);
    ClockGen_Close();
    FPGA_UsePort(nullptr);
    FPGA_ResetLinkState();
    setenv("PATH", old_path.c_str(), 1);
  }
  static void placeFullScreen(LayerRecord* r, int input) {
    r->source = uint8_t(input);
    r->on = 1;
    r->cropX = r->cropY = r->windowX = r->windowY = 0;
    r->cropWidth = r->windowWidth = 1920;
    r->cropHeight = r->windowHeight = 1080;
  }
  // The programme capture shows an input once a frame after now has it.
  bool programmeShows(int input) {
    const uint32_t want = pack(yuv_of(sim_input_colour(input)));
    const int after = g_frames;
    return waitFor([&] { return g_frames > after + 1 && g_centre == want; });
  }
  // The programme window of the multiview previews shows an input.
  bool programmeWindowShows(int input) {
    std::vector<char> rgb(744 * 420 * 3);
    const Rgb want = sim_input_colour(input);
    return waitFor([&] {
      int w = 0, h = 0, fourcc = 0;
      if (kovavesk_pop_buf_from_fifo_pgm_image_to_qt(rgb.data(), &w, &h, &fourcc) <= 0) return false;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(h / 2) * w + w / 2) * 3;
      return std::abs(p[0] - want.r) < 12 && std::abs(p[1] - want.g) < 12 && std::abs(p[2] - want.b) < 12;
    });
  }

  TempDeviceRoot root;
  std::string old_path;
  FpgaSim fpga;
  _InputVideoDevStruct programme;
};

TEST_F(TakeThroughCaptures, ProgrammeCarriesTheFormerPresetInputAfterATake) {
  ASSERT_TRUE(programmeShows(kProgrammeInput));
  ASSERT_TRUE(programmeWindowShows(kProgrammeInput));
  const unsigned takes = fpga.takesCompleted();

  ASSERT_EQ(Take_Execute(0), 1);
  EXPECT_EQ(fpga.takesCompleted(), takes + 1);
  EXPECT_TRUE(programmeShows(kPresetInput)) << "programme frames";
  EXPECT_TRUE(programmeWindowShows(kPresetInput)) << "programme window";

  // And back again with a second take.
  ASSERT_EQ(Take_Execute(0), 1);
  EXPECT_TRUE(programmeShows(kProgrammeInput));
  EXPECT_TRUE(programmeWindowShows(kProgrammeInput));
}

}  // namespace
