// The media library of panelui on the simulated device: controld and the
// simulated boards in a private network namespace, panelui on a virtual X
// display, a USB disk that a fake `df` lists with a picture and a video made
// by ffmpeg (and two more videos of one colour each, touched one after the
// other), and an NDI sender in a process of its own; the scenarios
// themselves are media_scenarios.py.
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

#include "../ndi/peer_process.h"
#include "device_root.h"
#include "netns.h"
#include "simulated_device.h"
#include "ui_processes.h"

namespace {

using namespace ui_system;

bool tool(const std::string& cmd) { return system(cmd.c_str()) == 0; }

TEST(PanelUiMedia, BackgroundSlotNdiSearchAndVideoOnTheOutput) {
  TempDeviceRoot root;
  // A device that takes NDI inputs, so that the library has their page.
  root.writeFile("/usr/sddata/panelcore.ini", "[General]\nsdkInitTime=-11\ndeviceForNDI=true\n");
  const std::string dir = root.root();
  // The disk: a fake df lists it, the picture and the video are ffmpeg's own.
  root.writeFile("/fake/bin/df", "#!/bin/sh\nexec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
  chmod((dir + "/fake/bin/df").c_str(), 0755);
  root.writeFile("/fake/df.txt", "/dev/sdx1 30G 1.0G 29G 4% " + dir + "/media/udisk0\n");
  root.writeFile("/dev/dri/card0", "");  // the simulated HDMI output's card
  const std::string picture = root.prepare("/media/udisk0/kova-quarn/background/bars.bmp");
  ASSERT_TRUE(tool("ffmpeg -v error -y -f lavfi -i testsrc=size=480x270:rate=1 -frames:v 1 '" + picture + "'"));
  // A still picture with sound (the player's clock): every frame is the same.
  const std::string video = root.prepare("/media/udisk0/kova-quarn/video/bars.mp4");
  ASSERT_TRUE(
      tool("ffmpeg -v error -y -f lavfi -i smptehdbars=size=1920x1080:rate=25 -f lavfi "
           "-i sine=frequency=440:sample_rate=48000 -t 20 -c:v libx264 -preset ultrafast -g 25 "
           "-pix_fmt yuv420p -c:a aac '" +
           video + "'"));
  // Two files of one colour each, listed after it: the second one touched must reach the output.
  for (const char* colour : {"blue", "red"}) {
    const std::string file = root.prepare(std::string("/media/udisk0/kova-quarn/video/") + colour + ".mp4");
    ASSERT_TRUE(tool(std::string("ffmpeg -v error -y -f lavfi -i color=c=") + colour +
                     ":size=1280x720:rate=25 -f lavfi -i sine=sample_rate=48000 -t 30 -c:v libx264 -preset "
                     "ultrafast -g 25 -pix_fmt yuv420p -c:a aac '" +
                     file + "'"));
  }
  // What the NDI sender sends: H.264 units and AAC frames.
  const std::string h264 = dir + "/ndi.h264", aac = dir + "/ndi.aac";
  ASSERT_TRUE(
      tool("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=60 -t 1 -c:v libx264 -preset "
           "ultrafast -bsf:v h264_mp4toannexb -f h264 '" +
           h264 + "'"));
  ASSERT_TRUE(
      tool("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 -c:a aac -f adts '" + aac + "'"));
  const int status = run_in_private_netns([&] {
    // The sender names itself after eth0's address.
    ASSERT_TRUE(
        tool("ip link add eth0 type veth peer name eth0p && ip addr add 192.168.1.20/24 dev eth0 && "
             "ip link set eth0 up"));
    SenderPeer sender(NDI_SENDER_PEER, {h264, aac, "60"});
    ASSERT_FALSE(sender.waitReady(20000).empty()) << "the NDI sender runs";
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    ASSERT_TRUE(device.boardsUp()) << readFile(device.boardsLog());
    const std::string &simLog = device.boardsLog(), &log = device.controldLog(), uiLog = dir + "/panelui.log";
    std::string display;
    Child xvfb = startXvfb(dir + "/xvfb.log", &display);
    ASSERT_FALSE(display.empty()) << readFile(dir + "/xvfb.log");
    const std::string path = dir + "/fake/bin:" + getenv("PATH");
    Child ui = start({PANELUI}, uiLog,
                     {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software", "DEVICE_SIM=1",
                      "ASAN_OPTIONS=detect_leaks=0", "PATH=" + path});
    ASSERT_TRUE(firstPageLoaded(uiLog)) << readFile(uiLog);
    // One scenario after the other on the same program.
    for (const char* scenario : {"background_slot", "ndi_search", "video_output", "video_touched_twice"}) {
      std::ostringstream cmd;
      cmd << "cd " << PEER_DIR << " && MEDIA_FAILED_PNG=" << dir << "/failed_" << scenario
          << ".png python3 media_scenarios.py " << scenario << " --display " << display << " --control " << dir
          << "/dev/boards.ctl --sim-log " << simLog << " --ui-log " << uiLog << " --root " << dir << " --picture '"
          << picture << "' --video '" << video << "'";
      const int rc = WEXITSTATUS(system(cmd.str().c_str()));
      EXPECT_EQ(rc, 0) << scenario << "\npanelui:\n" << readFile(uiLog) << "\ncontrold:\n" << readFile(log);
      if (rc != 0) break;
    }
    stop(ui);
    stop(xvfb);
    EXPECT_EQ(sender.stop(), 0);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
