#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "avlog.h"
#include "device_root.h"
#include "net_monitors.h"
#include "platform_thread.h"
#include "stepped_clock.h"
#include "thread_services.h"
#include "thread_wakeups.h"
#include "udisk_ctrl.h"

using Zarkeno::Event;
using Zarkeno::PlatformThread;

namespace {
std::string printedBy(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}
}  // namespace

struct GateCase {
  const char* what;
  bool present;
  std::string content;
  int expected;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.what; }

class LogGateFile : public ::testing::TestWithParam<GateCase> {};

TEST_P(LogGateFile, ReadsTheFirstByte) {
  const GateCase& c = GetParam();
  TempDeviceRoot root;
  if (c.present) root.writeFile("/tmp/log_file", c.content);
  EXPECT_EQ(log_gate_read_file(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, LogGateFile,
                         ::testing::Values(GateCase{"missing", false, "", 1}, GateCase{"empty", true, "", 1},
                                           GateCase{"zero", true, "0", 0}, GateCase{"zero and more", true, "0\n", 0},
                                           GateCase{"one", true, "1", 1}, GateCase{"space first", true, " 0", 1}));

// The gate thread is process-wide; this one test walks it through its states.
TEST(LogGate, QuietAtLoadThenFollowsTheFileWithinTwoSeconds) {
  TempDeviceRoot root;
  EXPECT_EQ(printedBy([] { avPrintf("before %d\n", 1); }), "");

  root.writeFile("/tmp/log_file", "0");
  auto stepped = std::make_unique<SteppedClock>();
  SteppedClock& clock = *stepped;
  log_init();
  ASSERT_TRUE(clock.waitForSleepers(1));  // first pass done: the gate is open
  std::string out = printedBy([] { avPrintf("hello %s\n", "gate"); });
  ASSERT_EQ(out.size(), std::string("[hh:mm:ss] hello gate\n").size()) << out;
  EXPECT_EQ(out[0], '[');
  EXPECT_EQ(out.substr(10), " hello gate\n");

  root.writeFile("/tmp/log_file", "1");
  clock.advanceMs(1999);
  EXPECT_NE(printedBy([] { avPrintf("still\n"); }), "");  // not re-read yet
  clock.advanceMs(1);
  EXPECT_EQ(printedBy([] { avPrintf("off\n"); }), "");

  root.writeFile("/tmp/log_file", "0");
  clock.advanceMs(2000);
  EXPECT_NE(printedBy([] { avPrintf("on again\n"); }), "");

  // After log_uninit the gate keeps its last state: the thread leaves at
  // its next wake-up without reading the file again.
  log_uninit();
  root.writeFile("/tmp/log_file", "1");
  stepped.reset();
  EXPECT_NE(printedBy([] { avPrintf("frozen open\n"); }), "");
}

// The engine's polling threads: a stop cuts the thread's wait short and
// returns once it has ended, so none runs on after the engine's stop (nor
// through the library's clean-up at exit).
struct PollerCase {
  const char* thread;
  void (*start)();
  void (*stop)();
};

void PrintTo(const PollerCase& c, std::ostream* os) { *os << c.thread; }

class PollingThreads : public ::testing::TestWithParam<PollerCase> {};

// Returns once the thread is in its wait between passes: it blocked again
// (it does at least once a pass, as its wait begins), then neither blocked
// nor ran a command for 150 ms. A pass that runs commands (df, ps, top) takes
// long on a busy machine; a stop within it rightly waits for its end, which
// is not what the bound below measures. False when not within 10 s.
bool untilInItsWait(const std::string& thread) {
  using Clock = std::chrono::steady_clock;
  long last = voluntarySwitches(thread);
  bool blocked = false;
  auto quietSince = Clock::now();
  for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long switches = voluntarySwitches(thread);
    if (switches != last || threadChildren(thread) > 0) {
      blocked = blocked || switches != last;
      last = switches;
      quietSince = Clock::now();
    } else if (blocked && Clock::now() - quietSince >= std::chrono::milliseconds(150)) {
      return true;
    }
  }
  return false;
}

TEST_P(PollingThreads, StopEndsTheThreadAtOnce) {
  const PollerCase& c = GetParam();
  TempDeviceRoot root;
  c.start();
  const auto runs = [&] { return voluntarySwitches(c.thread) >= 0; };
  for (int i = 0; i < 200 && !runs(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(runs());
  ASSERT_TRUE(untilInItsWait(c.thread));
  const auto before = std::chrono::steady_clock::now();
  c.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500)) << "its wait was not cut short";
  EXPECT_EQ(voluntarySwitches(c.thread), -1) << "the thread still runs";
}

INSTANTIATE_TEST_SUITE_P(
    Engine, PollingThreads,
    ::testing::Values(PollerCase{"log_gate", log_init, log_uninit},
                      PollerCase{"udisk_ctrl", udisk_ctrl_thread_process_init, udisk_ctrl_thread_process_uninit},
                      PollerCase{"kovaweb_cpu", [] { cpu_info_monitor_thread_init(); },
                                 cpu_info_monitor_thread_uninit}),
    [](const ::testing::TestParamInfo<PollerCase>& info) { return std::string(info.param.thread); });

TEST(Event, ZeroWaitOnUnsignalledReturnsAtOnce) {
  Event event;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(Event, AutoResetIsConsumedByOneWait) {
  Event event(false, true);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetStaysUntilReset) {
  Event event(true, false);
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, TimedWaitLastsItsTimeAndCarriesMilliseconds) {
  Event event;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(1150));  // exercises the nanosecond carry
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1150));
  EXPECT_LT(waited, std::chrono::milliseconds(1600));
}

TEST(Event, SetFromAnotherThreadWakesAnEndlessWait) {
  Event event;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    event.Set();
  });
  EXPECT_TRUE(event.Wait(-1));
  setter.join();
}

TEST(Event, SetWakesAllButAutoResetLetsOneConsume) {
  Event event;
  std::atomic<int> woken{0};
  std::thread a([&] { woken += event.Wait(500); });
  std::thread b([&] { woken += event.Wait(500); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 1);
}

TEST(PlatformThread, NamedThreadShowsItsNameInProc) {
  std::atomic<pid_t> tid{0};
  Event done;
  PlatformThread thread = PlatformThread::spawn(
      [&] {
        tid = gettid();
        done.Wait(-1);
      },
      "a_very_long_thread_name");
  ASSERT_TRUE(thread.holdsThread());
  while (tid.load() == 0) std::this_thread::yield();
  // The name is set by the thread itself: wait for it.
  std::string name;
  for (int i = 0; i < 200 && name != "a_very_long_thr"; ++i) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid.load()) + "/comm");
    std::getline(comm, name);
    if (name != "a_very_long_thr") std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(name, "a_very_long_thr");  // the kernel keeps 15 bytes
  done.Set();
  thread.stop();
  EXPECT_FALSE(thread.holdsThread());
}

TEST(PlatformThread, MoveAssignWaitsForTheOlderThread) {
  std::atomic<bool> old_may_end{false};
  std::atomic<bool> old_ended{false};
  PlatformThread holder = PlatformThread::spawn(
      [&] {
        while (!old_may_end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        old_ended = true;
      },
      "older");
  std::atomic<bool> assigned{false};
  std::thread assigner([&] {
    holder = PlatformThread::spawn([] {}, "newer");
    assigned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(assigned.load());  // blocked on the older thread
  old_may_end = true;
  assigner.join();
  EXPECT_TRUE(old_ended.load());  // joined before the new one was taken over
  EXPECT_TRUE(holder.holdsThread());
}

TEST(PlatformThread, MoveConstructionTakesTheThreadOver) {
  std::atomic<bool> ran{false};
  PlatformThread a = PlatformThread::spawn([&] { ran = true; }, "mover");
  PlatformThread b(std::move(a));
  EXPECT_FALSE(a.holdsThread());
  EXPECT_TRUE(b.holdsThread());
  b.stop();
  EXPECT_TRUE(ran.load());
}

TEST(PlatformThread, DetachedThreadIsOnlyForgotten) {
  Event go;
  Event finished;
  {
    PlatformThread t = PlatformThread::spawn(
        [&] {
          go.Wait(-1);
          finished.Set();
        },
        "detached", {}, false);
    EXPECT_TRUE(t.holdsThread());
  }  // destruction does not wait for it
  go.Set();
  EXPECT_TRUE(finished.Wait(2000));
}

// Pinning acts only among the cores the process was given, which may be
// any of the machine's (a CI runner may give it two cores past 3): the tests
// decide by those, not by the machine's count.
namespace {
struct GivenCores {
  cpu_set_t set;
  std::vector<int> low;  // those among 0-3, the cores pinning may use
  GivenCores() {
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    for (int core = 0; core < 4; ++core)
      if (CPU_ISSET(core, &set)) low.push_back(core);
  }
  int count() const { return CPU_COUNT(&set); }
};

cpu_set_t threadCores() {
  cpu_set_t now;
  CPU_ZERO(&now);
  sched_getaffinity(0, sizeof now, &now);
  return now;
}
}  // namespace

TEST(ThreadServices, CorePinningCoversCoresZeroToThreeOnly) {
  const GivenCores given;
  unsetenv("KV_CORE_PINNING");  // pinned as on the device
  std::thread([&given] {
    const cpu_set_t before = threadCores();
    for (int bad : {4, -1}) {
      set_working_cpuCore(bad);
      const cpu_set_t now = threadCores();
      EXPECT_TRUE(CPU_EQUAL(&before, &now)) << bad;
    }
    if (given.low.empty()) return;  // the process was given none of cores 0-3
    const int core = given.low.back();
    set_working_cpuCore(core);
    const cpu_set_t pinned = threadCores();
    EXPECT_EQ(CPU_COUNT(&pinned), 1);
    EXPECT_TRUE(CPU_ISSET(core, &pinned));
  }).join();
}

TEST(ThreadServices, CorePinningStaysAmongTheCoresTheThreadWasGiven) {
  unsetenv("KV_CORE_PINNING");
  std::thread([] {
    cpu_set_t given;
    CPU_ZERO(&given);
    CPU_SET(2, &given);
    CPU_SET(3, &given);
    // Refused where the machine lacks them or a cpuset keeps the process off them.
    if (sched_setaffinity(0, sizeof given, &given) != 0) GTEST_SKIP() << "cores 2 and 3 cannot be given";
    set_working_cpuCore(1);  // not given: left as it is
    cpu_set_t now = threadCores();
    EXPECT_TRUE(CPU_EQUAL(&given, &now));
    set_working_cpuCore(2);
    now = threadCores();
    EXPECT_EQ(CPU_COUNT(&now), 1);
    EXPECT_TRUE(CPU_ISSET(2, &now));
  }).join();
}

// Tests running side by side leave their engines' threads to the scheduler.
// It shows only on a core among 0-3 the process was given beside another.
TEST(ThreadServices, NoCoreIsPinnedWhileTheHostSaysSo) {
  const GivenCores given;
  if (given.low.empty()) GTEST_SKIP() << "the process was given none of cores 0-3";
  if (given.count() < 2) GTEST_SKIP() << "the process was given a single core";
  setenv("KV_CORE_PINNING", "off", 1);
  std::thread([&given] {
    const cpu_set_t before = threadCores();
    set_working_cpuCore(given.low[0]);
    const cpu_set_t now = threadCores();
    EXPECT_TRUE(CPU_EQUAL(&before, &now));
  }).join();
}

TEST(ThreadServices, PriorityLevelsFromThePolicyBounds) {
  EXPECT_EQ(thread_priority_for_level(1, 1, 99), 2);
  EXPECT_EQ(thread_priority_for_level(2, 1, 99), 49);
  EXPECT_EQ(thread_priority_for_level(3, 1, 99), 96);
  EXPECT_EQ(thread_priority_for_level(4, 1, 99), 98);
  EXPECT_EQ(thread_priority_for_level(3, 1, 5), 2);  // top - 2 below low: low
  EXPECT_EQ(thread_priority_for_level(1, 1, 3), -1);
  EXPECT_EQ(thread_priority_for_level(1, -1, 99), -1);
}

TEST(ThreadServices, SystemCmdWaitsForTheCommand) {
  TempDeviceRoot root;
  const std::string marker = root.root() + "/done";
  system_cmd(("sleep 0.1; echo ran > " + shell_quote(marker)).c_str());
  std::ifstream in(marker);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "ran");
  system_cmd(nullptr);
}

TEST(ThreadServices, ShellQuoteKeepsOddNamesWhole) {
  TempDeviceRoot root;
  const std::string odd = root.root() + "/it's a $(name)";
  system_cmd(("touch " + shell_quote(odd)).c_str());
  EXPECT_EQ(access(odd.c_str(), F_OK), 0);
}

TEST(RunFlag, WaitReturnsAtOnceWhenIdleAndAfterUnlockWhenBusy) {
  _run_flag flag;
  run_signal_init(&flag);
  run_signal_wait(&flag);  // idle: no wait
  run_signal_lock(&flag);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    run_signal_wait(&flag);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  run_signal_unlock(&flag);
  waiter.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(flag.busy, 0);
  run_signal_uninit(&flag);
}
