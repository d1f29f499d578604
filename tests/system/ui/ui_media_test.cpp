// The media library of panelui on the simulated device: controld and the
// simulated boards in a private network namespace, panelui on a virtual X
// display, a USB disk that a fake `df` lists with a picture made by ffmpeg;
// the scenario itself is media_scenarios.py.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device_root.h"
#include "netns.h"
#include "ui_processes.h"

namespace {

using namespace ui_system;

TEST(PanelUiMedia, BackgroundPictureFromTheUsbDiskIntoSlot2) {
  TempDeviceRoot root;
  root.writeFile("/usr/sddata/panelcore.ini", "[General]\nsdkInitTime=-11\n");
  const std::string dir = root.root();
  // The disk: a fake df lists it, the picture is ffmpeg's own.
  root.writeFile("/fake/bin/df", "#!/bin/sh\nexec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
  chmod((dir + "/fake/bin/df").c_str(), 0755);
  root.writeFile("/fake/df.txt", "/dev/sdx1 30G 1.0G 29G 4% " + dir + "/media/udisk0\n");
  const std::string picture = root.prepare("/media/udisk0/kova-quarn/background/bars.bmp");
  ASSERT_EQ(
      system(("ffmpeg -v error -y -f lavfi -i testsrc=size=480x270:rate=1 -frames:v 1 '" + picture + "'").c_str()), 0);
  const int status = run_in_private_netns([&] {
    const std::string simLog = dir + "/boards.log", log = dir + "/controld.log", uiLog = dir + "/panelui.log";
    pid_t sim = start({BOARD_SIM_PATH, dir}, simLog);
    ASSERT_TRUE(waitFor([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << readFile(simLog);
    pid_t controld = start({CONTROLD_PATH}, log, {"DEVICE_SIM=1"});
    std::string display;
    pid_t xvfb = startXvfb(dir + "/xvfb.log", &display);
    ASSERT_FALSE(display.empty()) << readFile(dir + "/xvfb.log");
    const std::string path = dir + "/fake/bin:" + getenv("PATH");
    pid_t ui = start({PANELUI}, uiLog,
                     {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software", "DEVICE_SIM=1",
                      "ASAN_OPTIONS=detect_leaks=0", "PATH=" + path});
    ASSERT_TRUE(waitFor([&] { return readFile(uiLog).find("---obj/objUrl=") != std::string::npos; }, 60000))
        << readFile(uiLog);
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 media_scenarios.py background_slot --display " << display << " --control "
        << dir << "/dev/boards.ctl --sim-log " << simLog << " --ui-log " << uiLog << " --root " << dir << " --picture '"
        << picture << "'";
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    stop(ui);
    stop(xvfb);
    stop(controld);
    stop(sim);
    EXPECT_EQ(rc, 0) << "panelui:\n" << readFile(uiLog) << "\ncontrold:\n" << readFile(log);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
