// A stop signal on the whole device (started as scripts/run starts it, in a
// private network namespace, in the variant with the NDI output).
// scripts/run starts each program with SIGINT, SIGQUIT and SIGHUP at their
// defaults. panelui with the NDI sender on (switched on on its page), on air
// and recording gets SIGTERM (a service manager's stop, scripts/run's own
// Ctrl-C) or SIGQUIT (a terminal's Ctrl-\ on a panelui started by hand), and
// a second one while it ends: it ends in order with status 0
// within 15 s, the engine stopped, the recording whole to its end (ffprobe,
// ffmpeg), the ONAIR lamp white on the simulated panel and controld's clocks
// stopped. Then a terminal's Ctrl-C to the script's process group stops the
// rest through the script.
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

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

// The recording runs until the engine's stop: its length is at least the
// time from its start the test saw to the signal, less the frames on their
// way at the stop, and at most the time from the first key press to
// panelui's end (a loaded machine shows the start late: the REC and ON AIR
// clocks read through the protocol client take seconds).
constexpr double kFramesInFlightS = 1.5;
// panelui's orderly end, its engine's stop included, on a loaded machine:
// well within the 30 s after which scripts/run kills it.
constexpr double kEndsWithinS = 15;
constexpr int kScriptKillsAfterMs = 30000;

double secondsSince(steady_clock::time_point t) {
  return std::chrono::duration<double>(steady_clock::now() - t).count();
}

// The stop signals a process was started with ignored (its /proc status'
// SigIgn among SIGHUP, SIGINT, SIGQUIT), as "HUP INT QUIT"; "?" when unread.
std::string ignoredStopSignals(pid_t pid) {
  const std::string status = readText("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return "?";
  const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
  std::string names;
  for (const auto& [sig, name] : {std::pair<int, const char*>{SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGQUIT, "QUIT"}})
    if (mask >> (sig - 1) & 1) names += std::string(names.empty() ? "" : " ") + name;
  return names;
}

void endsPaneluiInOrder(int sig, const std::string& name) {
  TempDeviceRoot root;
  // panelui's own status is what the test reads, not that of the leak check
  // at its end (the toolkit keeps objects to the last).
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

    // Each program of the script: the stop signals at their defaults.
    const std::vector<pid_t> programs = run.programs();
    ASSERT_GE(programs.size(), 5u) << guide;
    for (const pid_t pid : programs) EXPECT_EQ(ignoredStopSignals(pid), "") << "pid " << pid << "\n" << guide;

    // panelui started again as scripts/run starts it, but by this test, which
    // can then read how it ended.
    const std::string uiLog = r + "/panelui.log";
    const size_t upBefore = device.paneluiLogSize();
    StartedHere panelui{device.restartPanelui(run.programPid("panelui"))};
    ASSERT_TRUE(panelui.child) << guide;
    ASSERT_TRUE(device.paneluiWindowUpSince(upBefore)) << readText(uiLog);
    const size_t restarted = readText(uiLog).size();

    // The NDI output on, as the operator turns it on: its sender runs and
    // another process on the network finds it.
    ASSERT_EQ(device.startNdiOutput(run.display()), "") << readText(uiLog).substr(restarted);

    // On air and recording: the ONAIR lamp red, both of controld's clocks run.
    const auto pressed = steady_clock::now();
    ASSERT_TRUE(device.startStreamAndRecording()) << readText(uiLog);
    const auto recordingSince = steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return device.keyLamp(kOnAirKey) == kRed; }, 30000))
        << "ONAIR lamp " << device.keyLamp(kOnAirKey);
    const std::string recLampRunning = device.keyLamp(kRecordKey);
    std::this_thread::sleep_until(recordingSince + seconds(8));

    // The signal, and again once the engine's stop has begun.
    ASSERT_TRUE(panelui.child.signal(sig));
    const auto stop = steady_clock::now();
    const double recordedS = std::chrono::duration<double>(stop - recordingSince).count();
    const bool stopping = waitFor(
        [&] {
          return readText(uiLog).find("castkit: stopping the engine at exit", restarted) != std::string::npos ||
                 !panelui.child.running();
        },
        30000);
    const bool secondSent = stopping && panelui.child.signal(sig);
    const int wstatus = panelui.child.wait(kScriptKillsAfterMs);
    const double endedS = secondsSince(stop);
    if (wstatus == -1) panelui.child.kill();
    ASSERT_NE(wstatus, -1) << "panelui still ran 30 s after " << name << ", where scripts/run kills it\n"
                           << readText(uiLog).substr(restarted);
    const double untilEndS = std::chrono::duration<double>(stop - pressed).count() + endedS;
    // Read at once: what the panel shows now is what panelui sent before it left.
    const std::string onAirLamp = device.keyLamp(kOnAirKey);
    const std::string recLamp = device.keyLamp(kRecordKey);
    const std::vector<std::pair<int, int>> clocks = device.clocks();

    const std::string log = readText(uiLog).substr(restarted);
    EXPECT_FALSE(WIFSIGNALED(wstatus)) << "ended by signal " << WTERMSIG(wstatus) << "\n" << log;
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "a requested stop: status 0\n" << log;
    EXPECT_LT(endedS, kEndsWithinS) << log;
    EXPECT_TRUE(secondSent) << "the engine's stop never began\n" << log;
    EXPECT_NE(log.find("panelui: " + name + ": ending in order"), std::string::npos) << log;
    EXPECT_NE(log.find("castkit: engine stopped at exit"), std::string::npos) << "the engine's stop completed\n" << log;
    EXPECT_EQ(log.find("terminate called"), std::string::npos) << log;
    EXPECT_EQ(onAirLamp, kWhite) << "the ONAIR lamp after the stream ended";
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks[0].first, 0) << "controld's REC clock after the recording ended";
    EXPECT_EQ(clocks[1].first, 0) << "controld's ON AIR clock after the stream ended";

    const std::vector<std::string> files = device.recordings("sda1");
    ASSERT_EQ(files.size(), 1u);
    const double duration = probedSeconds(files.front());
    const double lastFrame = lastFrameSeconds(files.front());
    EXPECT_GE(duration, recordedS - kFramesInFlightS) << files.front() << ": its tail";
    EXPECT_LE(duration, untilEndS) << files.front();
    EXPECT_NEAR(lastFrame, duration, 1.0) << files.front() << ": its last frames";
    std::string errors;
    EXPECT_TRUE(decodesCleanly(files.front(), &errors)) << errors;
    printf(
        "panelui ended %.2f s after %s, the NDI sender on (the second one %s): exit status %d; ONAIR lamp %s; "
        "REC lamp %s while recording, %s after; controld's clocks REC %d, ON AIR %d; recorded %.2f s to the signal, "
        "%.2f s from the first press to the end; ffprobe %.2f s, last frame at %.2f s\n",
        endedS, name.c_str(), secondSent ? "sent while the engine stopped" : "not sent",
        WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, onAirLamp.c_str(), recLampRunning.c_str(), recLamp.c_str(),
        clocks[0].first, clocks[1].first, recordedS, untilEndS, duration, lastFrame);

    // A terminal's Ctrl-C reaches the script's process group: the script
    // alone takes it, and stops its programs with SIGTERM.
    const std::string nginxLog = r + "/rtmp/logs/error.log";
    const int runStatus = run.interrupt(60000);
    EXPECT_TRUE(WIFEXITED(runStatus) && WEXITSTATUS(runStatus) == 0) << runStatus << "\n" << run.output();
    EXPECT_NE(run.output().find("\nstopped\n"), std::string::npos) << run.output();
    for (const pid_t pid : programs) EXPECT_FALSE(processAlive(pid)) << "pid " << pid << " outlived the script";
    const std::string nginxSaw = readText(nginxLog);
    EXPECT_NE(nginxSaw.find("signal 15 (SIGTERM) received"), std::string::npos) << nginxSaw;
    EXPECT_EQ(nginxSaw.find("(SIGINT) received"), std::string::npos) << "nginx took the terminal's Ctrl-C\n"
                                                                     << nginxSaw;
  });
  EXPECT_EQ(status, 0);
}

TEST(WholeDevice, SigtermEndsPaneluiInOrderWithAWholeRecordingAndTheLampsOff) {
  endsPaneluiInOrder(SIGTERM, "SIGTERM");
}

TEST(WholeDevice, SigquitEndsPaneluiInOrderWithAWholeRecordingAndTheLampsOff) {
  endsPaneluiInOrder(SIGQUIT, "SIGQUIT");
}

}  // namespace
