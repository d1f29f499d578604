// The REC and ON AIR indicators on the whole device (started as scripts/run
// starts it, in private network and mount namespaces) say what runs: on a
// fresh device nothing; a recording the engine ends by itself (its only disk
// pulled, its disk filled up: a small tmpfs) ends on controld's clock, the
// multiview and panelui's status bar, RECORD on the full disk is refused and
// leaves no file, and RECORD then records again to a new disk; a panelui killed while on air and recording and started again leaves
// neither clock running, and its log keeps what it printed before the kill.
// controld's clocks are read over UDP (0xF1 0xB2) by the independent protocol
// client, the status bar from panelui's screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "fpga_state.h"
#include "netns.h"
#include "screen_grab.h"
#include "stream_frames.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMenuKey = 27;
// The status bar's record picture (its bottom row, third column): a red dot
// while recording, a grey ring otherwise. Its centre.
constexpr int kRecordPictureX = 749, kRecordPictureY = 1017;
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int kStopsWithinMs = 10000;  // the engine's 2 s disk check, the library's 1 s tick, the UDP round trips

// panelui's screen as RGB (empty when it cannot be grabbed).
// Whether the status bar's record picture is the red dot of a recording.
bool recordPictureRed(const std::string& display) {
  const std::vector<uint8_t> rgb = grabScreen(display, kScreenWidth, kScreenHeight);
  if (rgb.empty()) return false;
  const size_t at = (size_t(kRecordPictureY) * kScreenWidth + kRecordPictureX) * 3;
  return rgb[at] > 160 && rgb[at + 1] < 90 && rgb[at + 2] < 90;
}

// A folder of the simulated disks; what the df stand-in lists (one a line).
void plug(const std::string& root, const std::vector<std::string>& disks) {
  std::string list;
  for (const std::string& d : disks) {
    fs::create_directories(root + "/media/udisk/" + d);
    list += d + "\n";
  }
  std::ofstream(root + "/sim/udisk/mounted", std::ios::trunc) << list;
}

// Writes a file into `folder` until its disk has no room left; false when
// it could not be written at all.
bool fillUp(const std::string& folder) {
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::vector<char> block(65536, '\0');
  size_t written = 0;
  for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) written += size_t(n);
  const bool full = errno == ENOSPC;
  close(fd);
  return full && written > 0;
}

int secondsSince(std::chrono::steady_clock::time_point t) {
  return int(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t).count());
}

TEST(WholeDevice, IndicatorsSayWhatRuns) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    ASSERT_TRUE(enter_private_mountns()) << "the full disk is a tmpfs mounted here";
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string guide = run.output();
    const std::string display = run.display();
    ASSERT_FALSE(display.empty()) << guide;
    const auto uiLog = [&] { return readText(r + "/panelui.log"); };
    const auto controldLog = [&] { return readText(r + "/controld.log"); };
    const auto clocksRead = [&](int rec, int onAir) {
      const std::vector<std::pair<int, int>> c = device.clocks();
      return c.size() == 2 && c[0].first == rec && c[1].first == onAir;
    };
    const auto clocksText = [&] {
      std::string text;
      for (const auto& [state, seconds] : device.clocks())
        text += "state " + std::to_string(state) + " at " + std::to_string(seconds) + " s; ";
      return text;
    };

    // A fresh device: once the window's start-up has passed its second tick
    // (the fifth stores the HDMI wait of the next start), neither clock runs.
    ASSERT_TRUE(waitFor(
        [&] { return readText(r + "/usr/sddata/panelcore.ini").find("sdkInitTime=8") != std::string::npos; }, 120000))
        << uiLog();
    EXPECT_TRUE(clocksRead(0, 0)) << clocksText();
    EXPECT_NE(shownLabel(kOnAirIcon).style, kRunningStyle);

    // Off the multiview (MENU: the main menu) the status bar shows.
    device.pressKey(kMenuKey);

    // RECORD: the REC clock runs, the status bar's picture turns red.
    ASSERT_TRUE(device.startRecording("sda1") && clocksRead(1, 0)) << clocksText() << "\n" << uiLog();
    EXPECT_TRUE(waitFor([&] { return recordPictureRed(display); }, 10000));
    EXPECT_TRUE(waitFor([&] { return shownLabel(kRecIcon).style == kRunningStyle; }, 10000));

    // The only disk pulled: the engine ends the recording; REC stops on
    // controld and the multiview, the status bar's picture is no longer red.
    plug(r, {});
    auto endedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return clocksRead(0, 0); }, kStopsWithinMs)) << clocksText() << "\n" << controldLog();
    const int pulledStops = secondsSince(endedAt);
    EXPECT_NE(shownLabel(kRecIcon).style, kRunningStyle);
    EXPECT_TRUE(waitFor([&] { return !recordPictureRed(display); }, kStopsWithinMs));
    std::string errors;
    EXPECT_TRUE(decodesCleanly(device.recordings("sda1").front(), &errors)) << errors;

    // RECORD again, to a new disk, a small one; once the status bar shows the
    // recording, another file takes the rest of the disk: the recording's
    // next writes fail and it ends as the pulled one did. (Left to fill the
    // disk itself, the recording could end before a busy machine had taken
    // one picture of the screen.)
    const std::string small = r + "/media/udisk/sdb1";
    fs::create_directories(small);
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16m"), 0) << strerror(errno);
    plug(r, {"sdb1"});
    ASSERT_TRUE(device.startRecording("sdb1") && clocksRead(1, 0)) << clocksText() << "\n" << uiLog();
    EXPECT_TRUE(waitFor([&] { return recordPictureRed(display); }, 10000));
    ASSERT_TRUE(fillUp(small)) << strerror(errno);
    endedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return clocksRead(0, 0); }, kStopsWithinMs)) << clocksText() << "\n" << uiLog();
    const int fullStops = secondsSince(endedAt);
    EXPECT_NE(shownLabel(kRecIcon).style, kRunningStyle);
    EXPECT_TRUE(waitFor([&] { return !recordPictureRed(display); }, kStopsWithinMs));

    // RECORD on the full disk, which df still calls free: the engine refuses
    // the start and no file is left behind for the media pages to list. The
    // window starts the REC clock with the press and stops it at its next
    // tick, once it sees that the engine does not record (a second, and the
    // key's and the clock's UDP round trips on a busy machine: within 5 s),
    // and it stays stopped.
    const std::vector<std::string> beforeFullPress = device.recordings("sdb1");
    const auto pressed = std::chrono::steady_clock::now();
    device.pressKey(kRecordKey);
    double lastRunningS = -1;
    while (std::chrono::steady_clock::now() < pressed + std::chrono::seconds(10))
      if (const std::vector<std::pair<int, int>> c = device.clocks(); c.size() == 2 && c[0].first != 0)
        lastRunningS = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_LT(lastRunningS, 5.0) << clocksText();
    EXPECT_TRUE(clocksRead(0, 0)) << clocksText();
    EXPECT_EQ(device.recordings("sdb1"), beforeFullPress) << uiLog();

    // Another disk, ONAIR and RECORD: both clocks run. panelui then ends as a
    // crash ends it (its engine's recording and stream with it) and starts
    // again as scripts/run starts it: once it is up neither clock runs.
    plug(r, {"sdc1"});
    ASSERT_TRUE(device.startRecording("sdc1") && clocksRead(1, 0)) << clocksText() << "\n" << uiLog();
    device.pressKey(kOnAirKey);
    ASSERT_TRUE(waitFor([&] { return clocksRead(1, 1); }, 20000)) << clocksText();
    // The engine's line on the stream's connection is in panelui's log as
    // soon as it is printed (its standard output is a file, flushed by line):
    // the kill below would lose it otherwise.
    EXPECT_TRUE(
        waitFor([&] { return std::regex_search(uiLog(), std::regex("connect url:rtmp://[^ ]* success")); }, 20000))
        << uiLog();
    const size_t upBefore = device.paneluiLogSize();
    const StartedHere panelui{device.restartPanelui(run.programPid("panelui"))};
    ASSERT_TRUE(panelui.child) << guide;
    const auto restartedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(device.paneluiWindowUpSince(upBefore)) << uiLog();
    const int upAfter = secondsSince(restartedAt);
    EXPECT_TRUE(waitFor([&] { return clocksRead(0, 0); }, kStopsWithinMs)) << clocksText();
    EXPECT_NE(shownLabel(kRecIcon).style, kRunningStyle);
    EXPECT_NE(shownLabel(kOnAirIcon).style, kRunningStyle);
    printf(
        "REC clock stopped %d s after the only disk was pulled, %d s after its disk was filled up; RECORD on the "
        "full disk: REC clock last seen running %.1f s after the press (-1: never); panelui up %d s after its "
        "restart, both clocks stopped then\n",
        pulledStops, fullStops, lastRunningS, upAfter);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
