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

// Runs one scenario of views_scenarios.py on the device with the stored
// settings `ini` and the files `files` laid out under the device root.
void runViewsScenario(const std::string& scenario, const std::string& ini,
                      const std::vector<std::pair<std::string, std::string>>& files = {}) {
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
    pid_t cameras[2];
    for (int i = 0; i < 2; ++i) {
      cameras[i] = start({"python3", TRUVO_PEER_DIR "/camera_peer.py", "--log", cameraLogs[i], "--host",
                          "127.0.0." + std::to_string(i + 2), "--visca", "1259"},
                         dir + "/camera" + std::to_string(i + 1) + ".out");
    }
    std::string display;
    pid_t xvfb = startXvfb(dir + "/xvfb.log", &display);
    ASSERT_FALSE(display.empty()) << readFile(dir + "/xvfb.log");
    pid_t ui = start({PANELUI}, uiLog,
                     {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software", "DEVICE_SIM=1",
                      "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(waitFor([&] { return readFile(uiLog).find("---obj/objUrl=") != std::string::npos; }, 60000))
        << readFile(uiLog);
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && PYTHONPATH=" << PEER_DIR << "/../controld python3 views_scenarios.py " << scenario
        << " --display " << display << " --control " << dir << "/dev/boards.ctl --sim-log " << simLog << " --ui-log "
        << uiLog << " --cameras " << cameraLogs[0] << "," << cameraLogs[1];
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    stop(ui);
    stop(xvfb);
    for (pid_t camera : cameras) stop(camera);
    EXPECT_EQ(rc, 0) << "panelui:\n"
                     << readFile(uiLog) << "\ncontrold:\n"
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

}  // namespace
