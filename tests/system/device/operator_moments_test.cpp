// The whole device (started as scripts/run starts it, in a private network
// namespace) driven at moments the program's own timers meet the operator's
// keys: ONAIR pressed as panelui comes up, at "ready" and just after a
// panelui killed and started again, keeps controld's ON AIR clock running
// while nginx receives the stream; RECORD pressed again 2 s after a stop
// leaves the screen taking touches once the saving hint's 8.55 s are over.
// controld's clocks are read over UDP (0xF1 0xB2) by the independent
// protocol client, touches go through xdotool, the screen is read from the
// X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "fpga_state.h"
#include "netns.h"
#include "screen_grab.h"

using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

constexpr int kRecordClock = 0, kStreamClock = 1, kRunning = 1, kStopped = 0;
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// The multiview's REC area (the bottom row's third tile), and the message
// box: a point of its panel above the text, and its right button (YES).
constexpr int kRecAreaX = 1200, kRecAreaY = 945;
constexpr int kMessageX = 960, kMessageY = 400;
constexpr int kMessagePanel[3] = {0x30, 0x34, 0x37};
constexpr int kYesX = 1185, kYesY = 700;
// The latest the touch may come after the stop was sent, in seconds: well
// before a saving hint of a minute would have ended.
constexpr double kTouchLatestS = 20;

// Whether the message box shows on panelui's screen.
bool messageShown(const std::string& display) {
  const std::vector<uint8_t> raw = grabScreen(display, kScreenWidth, kScreenHeight);
  if (raw.empty()) return false;
  const size_t at = (size_t(kMessageY) * kScreenWidth + kMessageX) * 3;
  for (int c = 0; c < 3; ++c)
    if (std::abs(raw[at + size_t(c)] - kMessagePanel[c]) > 4) return false;
  return true;
}

// controld's clocks ({state, seconds} of REC and ON AIR), asked again while
// no answer comes (the client's datagram or controld's answer lost, or the
// client slow to start on a loaded machine).
std::vector<std::pair<int, int>> clocksNow(const Device& device) {
  std::vector<std::pair<int, int>> c;
  waitFor(
      [&] {
        c = device.clocks();
        return !c.empty();
      },
      5000);
  return c;
}

// ONAIR pressed now: 15 s and 30 s later controld's ON AIR clock runs and
// has counted on (the multiview shows its indicator running), and nginx's
// recording of this press's stream has the stream's bytes by the first
// reading and grows by the second. `when` names the moment of the press.
void onAirKeepsItsClock(const Device& device, const std::string& when) {
  // An earlier stream's file (its publisher gone) would stand in for this one's.
  std::filesystem::remove(device.streamRecording());
  device.pressKey(kOnAirKey);
  const auto pressed = steady_clock::now();
  std::this_thread::sleep_until(pressed + seconds(15));
  const std::vector<std::pair<int, int>> early = clocksNow(device);
  // The clock is what the press must start at once; the stream's connection
  // (encoders started afresh by a restarted panelui) may take a busy machine
  // past 15 s, not past 30: the first reading of nginx's file is the one
  // that finds its bytes by then, and the second comes 5 s after it.
  long earlySize = -1;
  waitFor(
      [&] {
        earlySize = fileSize(device.streamRecording());
        return earlySize > 0;
      },
      int(std::chrono::duration_cast<std::chrono::milliseconds>(pressed + seconds(30) - steady_clock::now()).count()));
  const double firstBytesAt = std::chrono::duration<double>(steady_clock::now() - pressed).count();
  std::this_thread::sleep_until(std::max(pressed + seconds(30), steady_clock::now() + seconds(5)));
  const std::vector<std::pair<int, int>> late = clocksNow(device);
  const long lateSize = fileSize(device.streamRecording());
  EXPECT_EQ(shownLabel(kOnAirIcon).style, kRunningStyle) << when << ": the multiview's ON AIR indicator";
  ASSERT_EQ(early.size(), 2u) << when;
  ASSERT_EQ(late.size(), 2u) << when;
  EXPECT_EQ(early[kStreamClock].first, kRunning) << when << ": 15 s after ONAIR";
  EXPECT_EQ(late[kStreamClock].first, kRunning) << when << ": 30 s after ONAIR";
  EXPECT_GT(late[kStreamClock].second, early[kStreamClock].second) << when;
  EXPECT_GT(earlySize, 0) << when << ": nginx has no stream 30 s after ONAIR";
  EXPECT_GT(lateSize, earlySize) << when << ": nginx receives the stream";
  printf("%s: ON AIR clock %d s at +15 s, %d s at +30 s; nginx's file %ld bytes at +%.1f s, then %ld bytes\n",
         when.c_str(), early[kStreamClock].second, late[kStreamClock].second, earlySize, firstBytesAt, lateSize);
}

TEST(WholeDevice, OnAirPressedAsPaneluiComesUpRunsItsClock) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    onAirKeepsItsClock(device, "pressed at \"ready\"");

    // panelui ends as a crash ends it (the stream with it) and starts again;
    // ONAIR as soon as its window is up.
    const std::string uiLog = r + "/panelui.log";
    const size_t upBefore = device.paneluiLogSize();
    const StartedHere panelui{
        device.restartPanelui(run.programPid("panelui"))};
    ASSERT_TRUE(panelui.child) << run.output();
    ASSERT_TRUE(device.paneluiWindowUpSince(upBefore)) << readText(uiLog);
    onAirKeepsItsClock(device, "pressed as the restarted panelui came up");
  });
  EXPECT_EQ(status, 0);
}

TEST(WholeDevice, RecordAgainAfterAStopLeavesTheScreenTakingTouches) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string display = run.display();
    ASSERT_FALSE(display.empty()) << run.output();
    const auto recordClock = [&] {
      const std::vector<std::pair<int, int>> c = device.clocks();
      return c.empty() ? -1 : c[kRecordClock].first;
    };

    // RECORD: pressed again while the engine has not yet seen the disk (a
    // message, nothing recorded).
    ASSERT_TRUE(device.startRecording("sda1")) << readText(r + "/panelui.log");
    std::this_thread::sleep_for(seconds(5));

    // Stopped (the saving hint shows), and RECORD again 2 s later.
    device.pressKey(kRecordKey);
    const auto stopped = steady_clock::now();
    const auto sinceStop = [&] { return std::chrono::duration<double>(steady_clock::now() - stopped).count(); };
    ASSERT_TRUE(waitFor([&] { return recordClock() == kStopped; }, 10000));
    const double clockStopped = sinceStop();
    std::this_thread::sleep_until(stopped + seconds(2));
    device.pressKey(kRecordKey);
    ASSERT_TRUE(waitFor([&] { return device.recordings("sda1").size() == 2 && recordClock() == kRunning; }, 10000))
        << device.recordings("sda1").size() << " recordings, REC clock " << recordClock();
    const double recordingAgain = sinceStop();

    // 12 s after panelui took the stop (its hint shows from then; the REC
    // clock stops with it, late on a busy machine) the hint has gone: a
    // touch on the multiview's REC area asks whether to stop the new
    // recording, and YES stops it. The touch comes well before a hint of a
    // minute would end (the program's hint once lasted that long), or it
    // proves nothing of the 8.55 s.
    std::this_thread::sleep_until(stopped + std::chrono::duration_cast<steady_clock::duration>(
                                                std::chrono::duration<double>(clockStopped + 12)));
    const double touchedAt = sinceStop();
    printf("after the stop: REC clock stopped at %.1f s, recording again at %.1f s, the touch at %.1f s\n",
           clockStopped, recordingAgain, touchedAt);
    ASSERT_LE(touchedAt, kTouchLatestS) << "the touch came too late to tell the hint's 8.55 s from a minute";
    touchScreen(display, kRecAreaX, kRecAreaY);
    // A touch the hint took is gone for good: the wait for the question
    // only has to outlast the screen grabs, which take seconds each on a
    // busy machine.
    ASSERT_TRUE(waitFor([&] { return messageShown(display); }, 60000)) << "no question after the touch";
    printf("the question shown at %.1f s after the stop\n", sinceStop());
    touchScreen(display, kYesX, kYesY);
    EXPECT_TRUE(waitFor([&] { return recordClock() == kStopped; }, 10000)) << "the new recording still runs";
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
