// panelui on the whole device (started as scripts/run starts it, in a private
// network namespace, in the variant with the NDI output) loses its display
// while its NDI sender runs (switched on on its page), on air and recording:
// its virtual X server ends. Qt leaves by exit(1); the program ends with that
// status within 15 s, not by a signal, its log has no "terminate called",
// the recording reads to its end (ffprobe, ffmpeg), and the ONAIR lamp on the
// simulated panel and controld's clocks show the stream and the recording
// ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"
#include "stream_frames.h"

using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

// panelui's end, its engine's stop included, on a loaded machine.
constexpr int kEndsWithinMs = 15000, kHangsAfterMs = 30000;

TEST(WholeDevice, LosingTheDisplayEndsPaneluiWithItsStatusAndAWholeRecording) {
  TempDeviceRoot root;
  // A program leaving by exit() leaves its toolkit's objects allocated: the
  // leak check at its end (whose own status would stand in for the
  // program's) is not what this test looks at.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const int status = run_in_private_netns([&] {
    ASSERT_EQ(addNetworkLink(), "");
    const std::string r = root.root();
    Device device(r);
    setenv("KV_RUN_PANEL_SETTINGS", "deviceForNDI=true", 1);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    unsetenv("KV_RUN_PANEL_SETTINGS");
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string guide = run.output();
    const pid_t xvfb = run.programPid("Xvfb");
    ASSERT_GT(xvfb, 0) << guide;
    const std::string uiLog = r + "/panelui.log";

    // panelui started again as scripts/run starts it, but by this test, which
    // can then read how it ended.
    const size_t upBefore = device.paneluiLogSize();
    StartedHere panelui{device.restartPanelui(run.programPid("panelui"))};
    ASSERT_TRUE(panelui.child) << guide;
    ASSERT_TRUE(device.paneluiWindowUpSince(upBefore)) << readText(uiLog);
    const size_t restarted = readText(uiLog).size();

    // The NDI output on, as the operator turns it on: its sender runs and
    // another process on the network finds it.
    ASSERT_EQ(device.startNdiOutput(run.display()), "") << readText(uiLog).substr(restarted);

    // On air and recording: both of controld's clocks run.
    ASSERT_TRUE(device.startStreamAndRecording()) << readText(uiLog);
    ASSERT_TRUE(waitFor([&] { return device.keyLamp(kOnAirKey) == kRed; }, 30000))
        << "ONAIR lamp " << device.keyLamp(kOnAirKey);
    std::this_thread::sleep_for(seconds(6));

    // The display's server ends.
    ASSERT_TRUE(signalReported(xvfb, SIGTERM));
    const auto lost = steady_clock::now();
    const int wstatus = panelui.child.wait(kHangsAfterMs);
    const long endedMs =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - lost).count());
    if (wstatus == -1) panelui.child.kill();
    ASSERT_NE(wstatus, -1) << "panelui still ran 30 s after its display went\n" << readText(uiLog).substr(restarted);
    // Read at once: what the panel shows now is what panelui sent before it left.
    const std::string onAirLamp = device.keyLamp(kOnAirKey);
    const std::vector<std::pair<int, int>> clocks = device.clocks();
    const std::string log = readText(uiLog).substr(restarted);
    EXPECT_FALSE(WIFSIGNALED(wstatus)) << "ended by signal " << WTERMSIG(wstatus) << "\n" << log;
    ASSERT_TRUE(WIFEXITED(wstatus)) << log;
    EXPECT_EQ(WEXITSTATUS(wstatus), 1) << "the status says the display was lost";
    EXPECT_LT(endedMs, kEndsWithinMs) << log;
    EXPECT_NE(log.find("The X11 connection broke"), std::string::npos) << log;
    EXPECT_EQ(log.find("terminate called"), std::string::npos) << log;
    EXPECT_NE(log.find("castkit: engine stopped at exit"), std::string::npos) << "the engine's stop completed\n" << log;
    EXPECT_EQ(onAirLamp, kWhite) << "the ONAIR lamp after the stream ended";
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks[0].first, 0) << "controld's REC clock after the recording ended";
    EXPECT_EQ(clocks[1].first, 0) << "controld's ON AIR clock after the stream ended";

    const std::vector<std::string> files = device.recordings("sda1");
    ASSERT_EQ(files.size(), 1u);
    const double duration = probedSeconds(files.front());
    EXPECT_GT(duration, 5.0) << files.front();
    std::string errors;
    EXPECT_TRUE(decodesCleanly(files.front(), &errors)) << errors;
    const size_t broke = log.find("The X11 connection broke");
    printf(
        "panelui ended %ld ms after its display went, the NDI sender on: exit status %d; log: %s; ONAIR lamp %s; "
        "recording %s: %.2f s by ffprobe\n",
        endedMs, WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1,
        broke == std::string::npos ? "-" : log.substr(broke, log.find('\n', broke) - broke).c_str(), onAirLamp.c_str(),
        files.front().c_str(), duration);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
