// Views and PTZ cameras on the simulated device: controld, the simulated
// boards, the HDMI chips (a picture on every input, without which controld
// switches off every layer it refreshes), two VISCA cameras (127.0.0.2 and 127.0.0.3, port 1259) and panelui
// on a virtual X display in a private network namespace; the scenario is
// views_scenarios.py.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device_root.h"
#include "netns.h"
#include "simulated_device.h"
#include "ui_processes.h"

namespace {

using namespace ui_system;

// panelui on `display` with its output in `log`, once its window is made.
Child startPanelUi(const std::string& display, const std::string& log) {
  Child ui = start({PANELUI}, log,
                   {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software", "DEVICE_SIM=1",
                    "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_TRUE(firstPageLoaded(log)) << readFile(log);
  return ui;
}

// Runs one scenario of views_scenarios.py on the device with the stored
// settings `ini` and the files `files` laid out under the device root (the
// scenario gets the root as --root). With `afterRestart`, panelui then starts
// again, as the device does after a factory reset, with `ini` stored again
// (the reset forgets it), and that scenario runs.
void runViewsScenario(const std::string& scenario, const std::string& ini,
                      const std::vector<std::pair<std::string, std::string>>& files = {},
                      const std::string& afterRestart = "") {
  TempDeviceRoot root;
  root.writeFile("/usr/sddata/panelcore.ini", ini);
  for (const auto& [path, bytes] : files) root.writeFile(path, bytes);
  const int status = run_in_private_netns([&] {
    const std::string dir = root.root();
    // The chips are up before controld starts, and go after it.
    const PeerProcess chips({HDMICHIP_SIM_PATH, dir}, dir + "/chips.log");
    ASSERT_TRUE(waitFor([&] { return root.exists("/dev/hdmichip.ctl"); }, 5000)) << chips.log();
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    ASSERT_TRUE(device.boardsUp()) << readFile(device.boardsLog());
    const std::string &simLog = device.boardsLog(), &log = device.controldLog(), uiLog = dir + "/panelui.log";
    const std::string cameraLogs[2] = {dir + "/camera1.log", dir + "/camera2.log"};
    Child cameras[2];
    for (int i = 0; i < 2; ++i) {
      cameras[i] = start({"python3", TRUVO_PEER_DIR "/camera_peer.py", "--log", cameraLogs[i], "--host",
                          "127.0.0." + std::to_string(i + 2), "--visca", "1259"},
                         dir + "/camera" + std::to_string(i + 1) + ".out");
    }
    std::string display;
    Child xvfb = startXvfb(dir + "/xvfb.log", &display);
    ASSERT_FALSE(display.empty()) << readFile(dir + "/xvfb.log");
    Child ui = startPanelUi(display, uiLog);
    auto runScenario = [&](const std::string& name, const std::string& log) {
      std::ostringstream cmd;
      cmd << "cd " << PEER_DIR << " && PYTHONPATH=" << PEER_DIR << "/../controld python3 views_scenarios.py " << name
          << " --display " << display << " --control " << dir << "/dev/boards.ctl --sim-log " << simLog << " --ui-log "
          << log << " --cameras " << cameraLogs[0] << "," << cameraLogs[1] << " --root " << dir;
      return WEXITSTATUS(system(cmd.str().c_str()));
    };
    int rc = runScenario(scenario, uiLog);
    if (rc == 0 && !afterRestart.empty()) {
      stop(ui);
      root.writeFile("/usr/sddata/panelcore.ini", ini);
      ui = startPanelUi(display, uiLog + ".restarted");
      rc = runScenario(afterRestart, uiLog + ".restarted");
    }
    stop(ui);
    stop(xvfb);
    for (Child& camera : cameras) stop(camera);
    EXPECT_EQ(rc, 0) << "panelui:\n"
                     << readFile(uiLog) << readFile(uiLog + ".restarted") << "\ncontrold:\n"
                     << readFile(log) << "\ncamera 1:\n"
                     << readFile(cameraLogs[0]) << "\ncamera 2:\n"
                     << readFile(cameraLogs[1]);
  });
  EXPECT_EQ(status, 0);
}

// Saving a view stores its preset in both cameras (controld then reports the
// view stored); with protection on in T-bar mode, taking it moves the camera
// of layer B's preset source but not layer A's, which is live on the
// programme; in direct mode taking it moves that one too; VFA's no-source
// rule makes controld take view 6 and the programme camera recalls preset 15;
// a pad arrow pressed and released on the PTZ page reaches the camera as up,
// stop, stop.
TEST(ViewsOnTheDevice, ViewSaveCameraProtectionAndVfa) {
  runViewsScenario("views_cameras_and_vfa",
                   "[General]\nsdkInitTime=-11\nptzConfig=1, 127.0.0.2, 127.0.0.3\nptzProtect=true\neffectMode=1\n");
}

// Two views stored on the device (layer A alone over the whole output;
// layers A and B, A in the top left quarter) with their pictures kept by the
// program; the scene loop switched on from its page: the layer bar and the
// preset view's frame follow each view the loop takes.
TEST(ViewsOnTheDevice, SceneLoopTakesRefreshTheLayerBarAndThePresetFrame) {
  runViewsScenario("scene_loop_follows_views", "[General]\nsdkInitTime=-11\n",
                   {{"/usr/sddata/scene/scene0.png", "stored"}, {"/usr/sddata/scene/scene1.png", "stored"}});
}

// Views 1 (the logo on) and 2 (the logo off) stored on the device with their
// pictures kept by the program: taking view 1 on the views page turns the
// LOGO button and its key LED on; after the joystick moved layer A, choosing
// view 2 asks to save the edit, and saving it into view 2 takes view 2
// (controld's copies of the store and the load, F2 green, layer A as moved).
TEST(ViewsOnTheDevice, TakeShowsTheLogoAndAnEditIsSavedIntoTheChosenView) {
  runViewsScenario("view_take_and_edited_save", "[General]\nsdkInitTime=-11\n",
                   {{"/usr/sddata/scene/scene0.png", "stored"},
                    {"/usr/sddata/scene/scene1.png", "stored"},
                    {"/usr/sddata/LOGO/LOGO_001.bin", pictureFile(32, 32)}});
}

// Camera 1's first preset picture shows on the PTZ page; the factory reset
// (settings list of the LED build) removes it, and after the restart the PTZ
// page shows no preset picture.
TEST(ViewsOnTheDevice, FactoryResetLeavesThePtzPageWithoutPresetPictures) {
  runViewsScenario("ptz_presets_then_factory_reset", "[General]\nsdkInitTime=-11\nversionType=4\n",
                   {{"/usr/sddata/ptz/camera1_0.png", "stored"}}, "ptz_page_without_presets");
}

// The VFA page's detection time reaches controld in its unit, ms: one ZOOM
// OUT step from 0.3 s gives a confirm time of 400 ms.
TEST(ViewsOnTheDevice, VfaDetectionTimeReachesControldInMs) {
  runViewsScenario("vfa_detection_time_in_ms", "[General]\nsdkInitTime=-11\n");
}

}  // namespace
