// A take on the front panel of a running controld, seen through the engine's
// captures. controld runs whole on the simulated board (boards on its serial
// ports, the HDMI chips it hosts itself with 1080p60 on inputs 0-3, the
// simulated FPGA publishing what it shows); this process holds the engine's
// programme capture and multiview previews on the simulated capture nodes.
// The panel's take key report must put the preset input on the programme
// frames and the programme window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "device_root.h"
#include "fpga_state.h"
#include "multiview_previews.h"
#include "netns.h"
#include "peer_process.h"
#include "programme_captures.h"

namespace {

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

void panel(const std::string& root, const std::string& line) {
  std::ofstream(root + "/dev/boards.ctl") << line << "\n";
}

TEST(TakeThroughControld, PanelTakePutsThePresetInputOnTheProgrammeCaptures) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    ASSERT_EQ(system(("DEVICE_ROOT='" + r + "' sh -c '. " + RUN_D + "/board_files.sh' >/dev/null").c_str()), 0);
    quietCaptureTools(root);
    root.prepare(kPreviewJpegFile);

    const std::string boards_log = r + "/boards.log", log = r + "/controld.log";
    PeerProcess boards({BOARD_SIM_PATH, r}, boards_log);
    ASSERT_TRUE(waitFor([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << boards.log();
    PeerProcess controld({CONTROLD_PATH}, log, {"DEVICE_SIM=1", "DEVICE_SIM_HDMICHIP=1"});

    // The engine's side: programme capture under its supervisor, multiview
    // previews cut into windows.
    ProgrammeCaptures captures;
    ASSERT_TRUE(captures.start());

    // controld has powered on once both compositions show a locked input.
    FpgaVideoState s;
    const bool up = waitFor(
        [&] { return fpga_state_read(&s) && fullScreenInput(s, true) >= 0 && fullScreenInput(s, false) >= 0; }, 40000);
    EXPECT_TRUE(up) << readText(r + "/tmp/fpga_sim.state") << controld.log().substr(0, 4000);
    if (up) {
      const int before = fullScreenInput(s, true), preset = fullScreenInput(s, false);
      ASSERT_NE(before, preset);
      EXPECT_TRUE(captures.programmeShows(before)) << "programme frames before the take";
      EXPECT_TRUE(captures.programmeWindowShows(before)) << "programme window before the take";

      panel(r, "panel frame 0x78 0 0 0 0");  // the take key: cut from preset to programme
      EXPECT_TRUE(captures.programmeShows(preset)) << "programme frames after the take\n"
                                                   << controld.log().substr(0, 4000);
      EXPECT_TRUE(captures.programmeWindowShows(preset)) << "programme window after the take";
      ASSERT_TRUE(fpga_state_read(&s));
      EXPECT_EQ(fullScreenInput(s, true), preset);
    }

    captures.stop();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
