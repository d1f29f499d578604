// The whole device of scripts/run, on air and recording from the panel's
// keys, stopped from its terminal as a user stops it: Ctrl-C, again while the
// stop runs (a stop that seems slow), a third time, or Ctrl-\. The signals go
// to the script's process group, as a terminal sends them; the programs run
// in sessions of their own, which none of them reaches. Whatever comes, the
// script ends within a minute having stopped every process of those sessions
// (controld, the simulated boards, nginx, Xvfb, panelui and what they
// started), and panelui has ended in order: the recording reads to its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"
#include "stream_frames.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

// The recording runs until the engine's stop: at least the time to the first
// signal, less the frames on their way at the stop.
constexpr double kFramesInFlightS = 1.5;
constexpr int kAllGoneWithinMs = 60000;

struct Keystroke {
  int signal;
  int afterMs;  // after the one before
};

struct TerminalStop {
  const char* name;
  std::vector<Keystroke> keys;
};

// The second and third Ctrl-C come while panelui still ends in order
// (1.8-4.9 s), as an impatient user presses them.
const TerminalStop kStops[] = {
    {"TwoCtrlC", {{SIGINT, 0}, {SIGINT, 660}}},
    {"ThreeCtrlC", {{SIGINT, 0}, {SIGINT, 660}, {SIGINT, 330}}},
    {"CtrlBackslash", {{SIGQUIT, 0}}},
};

double secondsSince(steady_clock::time_point t) {
  return std::chrono::duration<double>(steady_clock::now() - t).count();
}

std::string described(const std::vector<pid_t>& pids) {
  std::string text;
  for (const pid_t pid : pids) text += " " + std::to_string(pid) + " (" + processName(pid) + ")";
  return text;
}

class ScriptStop : public ::testing::TestWithParam<TerminalStop> {};

TEST_P(ScriptStop, EndsEveryProgramAndPaneluiInOrder) {
  const TerminalStop& stop = GetParam();
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string guide = run.output();

    // Every program the script reports, and each process of their sessions.
    const std::vector<pid_t> programs = run.programs();
    std::set<std::string> names;
    for (const pid_t pid : programs) names.insert(processName(pid));
    for (const char* name : {"board_sim", "controld", "nginx", "Xvfb", "panelui"})
      ASSERT_EQ(names.count(name), 1u) << name << " not among the programs:" << described(programs) << "\n" << guide;
    // Whatever the test ends with, nothing of the device outlives it.
    struct Leftovers {
      const std::vector<pid_t>& leaders;
      ~Leftovers() {
        for (const pid_t pid : sessionMembers(leaders)) signalReported(pid, SIGKILL);
      }
    } leftovers{programs};

    ASSERT_TRUE(device.startStreamAndRecording()) << readText(r + "/panelui.log");
    const auto recordingSince = steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return device.keyLamp(kOnAirKey) == kRed; }, 30000))
        << "ONAIR lamp " << device.keyLamp(kOnAirKey);
    const std::vector<pid_t> running = sessionMembers(programs);
    const std::string ran = described(running);
    std::this_thread::sleep_until(recordingSince + std::chrono::seconds(8));

    // The keystrokes; the time of each.
    std::vector<steady_clock::time_point> sent;
    for (const Keystroke& key : stop.keys) {
      std::this_thread::sleep_for(milliseconds(key.afterMs));
      if (!run.signalGroup(key.signal)) break;
      sent.push_back(steady_clock::now());
    }
    const double recordedS = std::chrono::duration<double>(sent.front() - recordingSince).count();
    ASSERT_EQ(sent.size(), stop.keys.size()) << "the script ended before the last keystroke\n" << run.output();
    // The last process of the device gone, and the script's end.
    std::vector<pid_t> left;
    const bool allGone = waitFor(
        [&] {
          left = sessionMembers(programs);
          return left.empty();
        },
        kAllGoneWithinMs);
    const double goneS = secondsSince(sent.front());
    const int runStatus = run.wait(10000);

    const std::string output = run.output();
    EXPECT_TRUE(allGone) << "still running " << kAllGoneWithinMs / 1000
                         << " s after the first keystroke:" << described(left) << "\n(the device ran:" << ran << ")\n"
                         << output;
    EXPECT_TRUE(WIFEXITED(runStatus) && WEXITSTATUS(runStatus) == 0)
        << "the script's end: "
        << (WIFSIGNALED(runStatus) ? "by signal " + std::to_string(WTERMSIG(runStatus)) : std::to_string(runStatus))
        << "\n"
        << output;
    EXPECT_NE(output.find("\nstopped\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("panelui still ran"), std::string::npos) << "panelui killed by the script\n" << output;
    const std::string uiLog = readText(r + "/panelui.log");
    EXPECT_NE(uiLog.find("panelui: SIGTERM: ending in order"), std::string::npos) << uiLog;
    EXPECT_NE(uiLog.find("castkit: engine stopped at exit"), std::string::npos) << uiLog;

    const std::vector<std::string> files = device.recordings("sda1");
    ASSERT_EQ(files.size(), 1u);
    const double duration = probedSeconds(files.front());
    const double lastFrame = lastFrameSeconds(files.front());
    EXPECT_GE(duration, recordedS - kFramesInFlightS) << files.front() << ": its tail";
    EXPECT_NEAR(lastFrame, duration, 1.0) << files.front() << ": its last frames";
    std::string errors;
    EXPECT_TRUE(decodesCleanly(files.front(), &errors)) << errors;

    printf("%s: %zu processes of the device; the last gone %.2f s after the first keystroke", stop.name, running.size(),
           goneS);
    for (size_t i = 1; i < sent.size(); ++i)
      printf(", %.2f s after keystroke %zu", goneS - std::chrono::duration<double>(sent[i] - sent.front()).count(),
             i + 1);
    printf("; the script's status %d; recorded %.2f s to the first keystroke, ffprobe %.2f s, last frame %.2f s\n",
           WIFEXITED(runStatus) ? WEXITSTATUS(runStatus) : -1, recordedS, duration, lastFrame);
  });
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminal, ScriptStop, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<TerminalStop>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
