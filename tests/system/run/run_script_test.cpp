// scripts/run's own stop, on a tree of stand-in programs (the script's
// KV_RUN_TREE, with nginx and Xvfb stand-ins first on its PATH): each writes
// its pid and that of a child it leaves in its process group, and ends a set
// time after SIGTERM, or never. Whatever ends the script (each stop signal,
// again and again, of any kind, to its process group as a terminal sends
// them or to it alone, during the start-up or after it, a reader of its
// output gone, a start that fails), no process of its programs' sessions
// outlives it, and panelui's orderly end is never cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "device_root.h"
#include "device_run.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

void writeProgram(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stand-in tree: the programs scripts/run starts, each the stand-in
// program under its own name.
class StandInTree {
 public:
  StandInTree() {
    const std::string t = tree_.root();
    const std::string program = t + "/standin";
    // panelui's window line comes STANDIN_UI_UP_AFTER seconds late when set;
    // controld's layers STANDIN_LAYERS_AFTER seconds late.
    writeProgram(program,
                 "#!/bin/sh\n"
                 "# NAME: its pid and its child's to $DEVICE_ROOT/standin/NAME.pids; on SIGTERM it ends\n"
                 "# after $STANDIN_END_NAME seconds (0 unless set), or never (\"never\").\n"
                 "name=$1\n"
                 "mkdir -p \"$DEVICE_ROOT/standin\"\n"
                 "sleep 1000 &\n"
                 "echo \"$$ $!\" >\"$DEVICE_ROOT/standin/$name.pids\"\n"
                 "[ \"$name\" != panelui ] || (sleep \"${STANDIN_UI_UP_AFTER:-0}\"; echo '---obj/objUrl= up') &\n"
                 "eval \"end=\\${STANDIN_END_$name:-0}\"\n"
                 "if [ \"$end\" = never ]; then trap '' TERM; else\n"
                 "  trap 'echo \"$name: SIGTERM\"; sleep \"$end\"; echo \"$name: ended in order\"; exit 0' TERM\n"
                 "fi\n"
                 "while :; do sleep 0.1; done\n");
    writeProgram(t + "/daemon/core/controld",
                 "#!/bin/sh\nmkdir -p \"$DEVICE_ROOT/tmp\"\n"
                 "(sleep \"${STANDIN_LAYERS_AFTER:-0}\"; echo 'layer 0 1 0' >\"$DEVICE_ROOT/tmp/fpga_sim.state\") &\n"
                 "exec '" +
                     program + "' controld\n");
    writeProgram(t + "/sim/boards/board_sim",
                 "#!/bin/sh\nmkfifo \"$1/dev/boards.ctl\"\n: >\"$1/dev/ttyS8\"\nexec '" + program + "' board_sim\n");
    writeProgram(t + "/ui/panelui", "#!/bin/sh\nexec '" + program + "' panelui\n");
    writeProgram(t + "/ui/pictures/pic/kova_logo.png", "");
    writeProgram(t + "/platform/panelcore/effects/pad1.mp3", "");
    writeProgram(t + "/bin/nginx", "#!/bin/sh\nexec '" + program + "' nginx\n");
    // scripts/xvfb: Xvfb :N -displayfd FD ...
    writeProgram(t + "/bin/Xvfb", "#!/bin/sh\neval \"echo ${1#:} >&$3\"\nexec '" + program + "' Xvfb\n");
  }
  const std::string& path() const { return tree_.root(); }
  std::string searchPath() const {
    const char* path = getenv("PATH");
    return "PATH=" + tree_.root() + "/bin:" + (path ? path : "/usr/bin:/bin");
  }

 private:
  TempDeviceRoot tree_;
};

const char* const kPrograms[] = {"board_sim", "controld", "nginx", "Xvfb", "panelui"};

// The stand-ins' processes as they wrote them: each program and its child.
std::vector<pid_t> standInProcesses(const std::string& root) {
  std::vector<pid_t> pids;
  for (const char* name : kPrograms) {
    std::istringstream in(readAll(root + "/standin/" + name + ".pids"));
    for (pid_t pid; in >> pid;) pids.push_back(pid);
  }
  return pids;
}

std::string stillRunning(const std::vector<pid_t>& pids) {
  std::string text;
  for (const pid_t pid : pids)
    if (processAlive(pid)) text += " " + std::to_string(pid) + " (" + processName(pid) + ")";
  return text;
}

struct Keystroke {
  int signal;
  int afterMs;          // after the one before
  bool toGroup = true;  // as a terminal sends it; else to the script alone, as kill(1) does
};

enum class When {
  kReady,       // the keystrokes once the script is ready
  kStartingUp,  // once every program started, while the script waits for panelui's window
  kFailing,     // none: a start that fails (a file the tree lacks)
  kReaderGone,  // none: its output read by a reader that goes after controld's line
};

struct Case {
  const char* name;
  When when;
  std::vector<Keystroke> keys;
  std::vector<std::string> env;  // the stand-ins' ways
  // From the first keystroke to the script's end, with every process gone:
  // at most, and at least (from its start without one, start-up included).
  double endsWithinS, endsAfterS;
  int status;           // the script's exit status; -1: not looked at
  const char* printed;  // a line the script printed besides
};

// panelui ends 2 s after SIGTERM, as it finishes a recording.
const std::string kUiEnds = "STANDIN_END_panelui=2";
const std::string kNginxHangs = "STANDIN_END_nginx=never";

const Case kCases[] = {
    {"CtrlC", When::kReady, {{SIGINT, 0}}, {kUiEnds}, 8, 2, 0, "\nstopped\n"},
    {"TwoCtrlC", When::kReady, {{SIGINT, 0}, {SIGINT, 500}}, {kUiEnds}, 8, 2, 0, "stopping already"},
    {"ThreeCtrlC", When::kReady, {{SIGINT, 0}, {SIGINT, 500}, {SIGINT, 500}}, {kUiEnds}, 8, 2, 0, "\nstopped\n"},
    {"EveryKindAgain",
     When::kReady,
     {{SIGTERM, 0}, {SIGINT, 300}, {SIGQUIT, 300}, {SIGHUP, 300}, {SIGPIPE, 300}},
     {kUiEnds},
     8,
     2,
     0,
     "\nstopped\n"},
    // Keys held down: signals a millisecond apart, which reach the stop's
    // own first steps.
    {"Burst",
     When::kReady,
     {{SIGINT, 0},
      {SIGQUIT, 1},
      {SIGINT, 1},
      {SIGQUIT, 1},
      {SIGINT, 1},
      {SIGQUIT, 1},
      {SIGINT, 1},
      {SIGQUIT, 1},
      {SIGINT, 1},
      {SIGQUIT, 1},
      {SIGINT, 1},
      {SIGQUIT, 1},
      {SIGINT, 1},
      {SIGQUIT, 1},
      {SIGINT, 1},
      {SIGQUIT, 1}},
     {kUiEnds},
     8,
     2,
     0,
     "\nstopped\n"},
    {"CtrlBackslash", When::kReady, {{SIGQUIT, 0}}, {kUiEnds}, 8, 2, 0, "\nstopped\n"},
    {"TwoCtrlBackslash", When::kReady, {{SIGQUIT, 0}, {SIGQUIT, 500}}, {kUiEnds}, 8, 2, 0, "\nstopped\n"},
    {"ClosedTerminal", When::kReady, {{SIGHUP, 0}}, {kUiEnds}, 8, 2, 0, "\nstopped\n"},
    {"KillToTheScriptAlone",
     When::kReady,
     {{SIGTERM, 0, false}, {SIGTERM, 500, false}},
     {kUiEnds},
     8,
     2,
     0,
     "\nstopped\n"},
    // A program that does not end on SIGTERM is killed after 10 s; at once
    // once a second signal hurries the stop, while panelui still ends in order.
    {"HangingProgram",
     When::kReady,
     {{SIGINT, 0}},
     {kUiEnds, kNginxHangs},
     20,
     10,
     0,
     "still ran 10 s after SIGTERM: killed"},
    {"HangingProgramHurried",
     When::kReady,
     {{SIGINT, 0}, {SIGINT, 500}},
     {kUiEnds, kNginxHangs},
     8,
     2,
     0,
     "\nstopped\n"},
    {"CtrlCDuringStartUp",
     When::kStartingUp,
     {{SIGINT, 0}, {SIGINT, 300}},
     {kUiEnds, "STANDIN_UI_UP_AFTER=60"},
     8,
     0,
     0,
     "\nstopped\n"},
    // A failed start stops what it started, and says it failed.
    {"StartThatFails", When::kFailing, {}, {kUiEnds}, 60, 0, 1, "\nstopped\n"},
    // The first line the script writes after its reader went raises SIGPIPE.
    {"OutputReaderGone", When::kReaderGone, {}, {kUiEnds, "STANDIN_LAYERS_AFTER=1"}, 60, 0, -1, ""},
};

// The script's start on stand-ins, as a loaded machine (other tests'
// devices) may hold it: its waits are short, the forks many.
constexpr int kStartsWithinMs = 90000;

// Whether the stand-ins wrote `count` processes within kStartsWithinMs.
bool waitForCount(const std::string& root, size_t count) {
  for (int i = 0; i < kStartsWithinMs / 100; ++i) {
    if (standInProcesses(root).size() >= count) return true;
    std::this_thread::sleep_for(milliseconds(100));
  }
  return false;
}

class RunScriptStop : public ::testing::TestWithParam<Case> {};

TEST_P(RunScriptStop, LeavesNoProcessOfItsPrograms) {
  const Case& c = GetParam();
  StandInTree tree;
  if (c.when == When::kFailing) fs::remove(tree.path() + "/ui/pictures/pic/kova_logo.png");
  TempDeviceRoot root;
  const std::string r = root.root();
  std::vector<std::string> env = c.env;
  env.push_back(tree.searchPath());
  std::string script = RUN_SCRIPT;
  if (c.when == When::kReaderGone) {
    script = tree.path() + "/through_reader";
    writeProgram(script, "#!/bin/sh\n'" + std::string(RUN_SCRIPT) + "' | sed -n '/^controld: pid/q'\n");
  }
  // Whatever the case ends with, none of its processes outlives it.
  struct Leftovers {
    const std::string& root;
    ~Leftovers() {
      for (const pid_t pid : standInProcesses(root)) signalReported(pid, SIGKILL);
    }
  } leftovers{r};
  auto from = steady_clock::now();
  DeviceRun run(script, tree.path(), r, env);
  if (c.when == When::kReady) ASSERT_TRUE(run.waitForOutput("\nready\n", kStartsWithinMs)) << run.output();
  if (c.when == When::kStartingUp)
    ASSERT_TRUE(run.waitForOutput("controld: powered on", kStartsWithinMs) &&
                waitForCount(r, 10))  // every program and its child
        << run.output();
  for (size_t i = 0; i < c.keys.size(); ++i) {
    const Keystroke& key = c.keys[i];
    std::this_thread::sleep_for(milliseconds(key.afterMs));
    ASSERT_TRUE(key.toGroup ? run.signalGroup(key.signal) : run.signalScript(key.signal))
        << "the script ended before keystroke " << i + 1 << "\n"
        << run.output();
    if (i == 0) from = steady_clock::now();
  }
  const int status = run.wait(60000);
  const double endedS = std::chrono::duration<double>(steady_clock::now() - from).count();
  const std::vector<pid_t> pids = standInProcesses(r);
  const std::string left = stillRunning(pids);
  const std::string output = run.output();

  ASSERT_NE(status, -1) << "the script still runs 60 s on\n" << output;
  EXPECT_EQ(left, "") << "outlived the script\n" << output;
  // What started before the stop: every program with its child, or those
  // before the failure (the simulated boards, controld, nginx).
  EXPECT_GE(pids.size(), c.when == When::kReady || c.when == When::kStartingUp ? 10u : 4u) << output;
  if (c.status >= 0) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << "\n" << output;
  EXPECT_LE(endedS, c.endsWithinS) << output;
  EXPECT_GE(endedS, c.endsAfterS) << output;
  EXPECT_NE(output.find(c.printed), std::string::npos) << output;
  // panelui, once its window was up, ended in order, whatever came after.
  if (c.when == When::kReady) {
    const std::string uiLog = readAll(r + "/panelui.log");
    EXPECT_NE(uiLog.find("panelui: ended in order"), std::string::npos) << uiLog << output;
    EXPECT_EQ(output.find("panelui still ran"), std::string::npos) << output;
  }
  printf("%s: the script ended %.2f s after the first keystroke, status %d, %zu processes started\n", c.name, endedS,
         WIFEXITED(status) ? WEXITSTATUS(status) : -1, pids.size());
}

// The test harness that started the script ends by a signal (a Ctrl-C to
// the test, a crash), never reaching its own stop: the script stops the
// device all the same.
TEST(RunScriptHarness, ATestThatDiesLeavesNoDevice) {
  StandInTree tree;
  TempDeviceRoot root;
  const std::string r = root.root();
  const std::vector<std::string> env = {kUiEnds, tree.searchPath()};
  fflush(nullptr);
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    DeviceRun run(RUN_SCRIPT, tree.path(), r, env);
    for (;;) pause();
  }
  Child harness(test);
  struct Leftovers {
    const std::string& root;
    ~Leftovers() {
      for (const pid_t pid : standInProcesses(root)) signalReported(pid, SIGKILL);
      unlink((root + ".run.log").c_str());  // the harness's, which it never removed
    }
  } leftovers{r};
  ASSERT_TRUE(waitForCount(r, 10)) << readAll(r + ".run.log");
  ASSERT_TRUE(harness.signal(SIGKILL));
  harness.wait();
  const auto killed = steady_clock::now();
  std::vector<pid_t> pids = standInProcesses(r);
  for (int i = 0; i < 150 && !stillRunning(pids).empty(); ++i) std::this_thread::sleep_for(milliseconds(100));
  const std::string left = stillRunning(pids);
  EXPECT_EQ(left, "") << "15 s after the test's end\n" << readAll(r + ".run.log");
  EXPECT_NE(readAll(r + "/panelui.log").find("panelui: ended in order"), std::string::npos);
  printf("the device stopped %.2f s after its test's end\n",
         std::chrono::duration<double>(steady_clock::now() - killed).count());
}

INSTANTIATE_TEST_SUITE_P(Signals, RunScriptStop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
