// The HDMI-output wait, with an injected sleeper, and the real sleep's
// behaviour under signals.
#include "hdmi_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>
#include <climits>

namespace {

// The last two fields are the expected counts. They are equal when no poll succeeds; a success
// leaves the loop before its sleep, so there is then one sleep fewer.
struct WaitCase {
  const char* name;
  int sdkInitTime;
  int connectedAtPoll;  // 0: never
  int polls;
  int sleeps;
};

class HdmiWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(HdmiWaitTest, PollsAndSleeps) {
  const WaitCase& c = GetParam();
  int polls = 0, sleeps = 0;
  // The count is raised before the comparison, so the first poll is 1 and a 0 never matches.
  auto connected = [&] { return ++polls == c.connectedAtPoll; };
  auto sleeper = [&](unsigned s) {
    EXPECT_EQ(s, 1u);
    ++sleeps;
  };
  EXPECT_EQ(waitForHdmiOutput(c.sdkInitTime, connected, sleeper), c.polls);
  EXPECT_EQ(polls, c.polls);
  EXPECT_EQ(sleeps, c.sleeps);
}

// A time of 8 starts the countdown at 18 and runs through 0, which makes 19 polls; -10 starts at 0
// for one poll, and -11 starts at -1 for none.
INSTANTIATE_TEST_SUITE_P(
    Cases, HdmiWaitTest,
    ::testing::Values(WaitCase{"MinusElevenNoPoll", -11, 0, 0, 0}, WaitCase{"FarBelowNoPoll", -500, 1, 0, 0},
                      WaitCase{"MinusTenOnePoll", -10, 0, 1, 1}, WaitCase{"ConnectedAtOnce", 8, 1, 1, 0},
                      WaitCase{"NeverConnected", 8, 0, 19, 19}, WaitCase{"ConnectedAtThirdPoll", 8, 3, 3, 2},
                      WaitCase{"ConnectedAtLastPoll", 8, 19, 19, 18}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// A sum that wrapped to a negative number would give 0 polls instead of 2.
TEST(HdmiWaitLimits, LargestStoredTimeDoesNotOverflow) {
  int polls = 0;
  EXPECT_EQ(waitForHdmiOutput(
                INT_MAX, [&] { return ++polls == 2; }, [](unsigned) {}),
            2);
}

// Empty, but needed: the default action of SIGALRM would end the test process.
void onAlarm(int) {}

TEST(SleepSecondsTest, SignalDoesNotShortenTheSleep) {
  struct sigaction action {};
  action.sa_handler = onAlarm;  // no SA_RESTART: nanosleep returns EINTR
  struct sigaction previous;
  sigaction(SIGALRM, &action, &previous);
  itimerval timer{};
  // Fires once, 200 ms into the one-second sleep; without the retry the sleep would end there, far
  // below the 990 ms bound.
  timer.it_value.tv_usec = 200 * 1000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  auto start = std::chrono::steady_clock::now();
  sleepSeconds(1);
  auto elapsed = std::chrono::steady_clock::now() - start;
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(elapsed, std::chrono::milliseconds(990));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

}  // namespace
