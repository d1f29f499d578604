/*
 * Checks the table of deferred calls: Timer_Start() arms a callback with a delay in milliseconds
 * and Timer_Task() runs the ones that are due. The callbacks log a number or count their runs,
 * from which a test reads what ran and in which order, while a virtual clock supplies the time.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "systick_clock.h"
#include "timer.h"

namespace {

std::vector<int> g_calls;

// 33 distinct callbacks: the table holds 32.
template <int N>
void call() {
  g_calls.push_back(N);
}

using Fn = void (*)();
template <int... I>
constexpr std::array<Fn, sizeof...(I)> makeCallbacks(std::integer_sequence<int, I...>) {
  // Each index makes a function of its own, and so a different pointer, which is how the timer
  // tells callbacks apart.
  return {&call<I>...};
}
const auto kCallbacks = makeCallbacks(std::make_integer_sequence<int, 33>{});

class DeferredCalls : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  void TearDown() override {
    // The timer table outlives a test, so calls still armed are removed here. rearmSelf and
    // rearmsThenArmsAnother are not in this list, and their tests stop them themselves.
    for (Fn f : kCallbacks) Timer_Stop(f);
  }
  VirtualClock clock{50000};
};

void rearmSelf();
int g_rearms = 0;
void rearmSelf() {
  ++g_rearms;
  Timer_Start(rearmSelf, 10);
}

void armsAnother() {
  g_calls.push_back(100);
  Timer_Start(kCallbacks[5], 0);
}

void rearmsThenArmsAnother() {
  g_calls.push_back(101);
  Timer_Start(rearmsThenArmsAnother, 1000);
  Timer_Start(kCallbacks[6], 0);
}

}  // namespace

TEST_F(DeferredCalls, RearmKeepsOneSlotAndTheLaterDelay) {
  ASSERT_EQ(Timer_Start(kCallbacks[0], 100), 1);
  clock.advanceMs(50);
  ASSERT_EQ(Timer_Start(kCallbacks[0], 100), 1);  // measured from now
  // 110 ms after the first arming but only 60 ms after the second, so nothing is due yet; the next
  // 40 ms complete the 100.
  clock.advanceMs(60);
  Timer_Task();
  EXPECT_TRUE(g_calls.empty());
  clock.advanceMs(40);
  Timer_Task();
  Timer_Task();
  EXPECT_EQ(g_calls, std::vector<int>{0});
}

TEST_F(DeferredCalls, The33rdDistinctCallIsRefusedUntilOneRuns) {
  // Callback 3 alone gets 1 ms, so a single slot comes free when the clock moves.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Timer_Start(kCallbacks[i], i == 3 ? 1 : 1000), 1) << i;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Timer_Start(kCallbacks[32], 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Timer_Start: table full, call dropped\r\n");
  EXPECT_EQ(Timer_Start(kCallbacks[3], 1), 1) << "re-arming an armed callback needs no free slot";
  clock.advanceMs(1);
  Timer_Task();
  EXPECT_EQ(g_calls, std::vector<int>{3});
  EXPECT_EQ(Timer_Start(kCallbacks[32], 1), 1);
}

TEST_F(DeferredCalls, StopOfAnUnarmedCallbackChangesNothing) {
  ASSERT_EQ(Timer_Start(kCallbacks[1], 0), 1);
  EXPECT_EQ(Timer_Stop(kCallbacks[2]), 0);
  EXPECT_EQ(Timer_Stop(nullptr), 0);
  EXPECT_EQ(Timer_Start(nullptr, 0), 0);
  Timer_Task();
  EXPECT_EQ(g_calls, std::vector<int>{1});
  EXPECT_EQ(Timer_Stop(kCallbacks[1]), 0) << "a call that ran is no longer armed";
}

TEST_F(DeferredCalls, ACallbackRearmsItselfAndRunsOncePerPass) {
  g_rearms = 0;
  ASSERT_EQ(Timer_Start(rearmSelf, 0), 1);
  Timer_Task();
  EXPECT_EQ(g_rearms, 1);
  // Same clock time as the pass before, so the 10 ms of the new arming have not gone by.
  Timer_Task();
  EXPECT_EQ(g_rearms, 1);
  clock.advanceMs(10);
  Timer_Task();
  EXPECT_EQ(g_rearms, 2);
  Timer_Stop(rearmSelf);
}

TEST_F(DeferredCalls, ACallArmedFromInsideACallRunsInTheSamePassOnlyInALaterSlot) {
  // armsAnother runs from slot 0, which is freed first: callback 5 takes slot 0
  // again, already passed, so it runs on the next pass.
  ASSERT_EQ(Timer_Start(armsAnother, 0), 1);
  Timer_Task();
  EXPECT_EQ(g_calls, std::vector<int>{100});
  Timer_Task();
  EXPECT_EQ(g_calls, (std::vector<int>{100, 5}));

  // A callback that first re-arms itself takes back its own slot, so the call
  // it then arms lands in a later slot and runs in the same pass.
  g_calls.clear();
  ASSERT_EQ(Timer_Start(rearmsThenArmsAnother, 0), 1);
  Timer_Task();
  EXPECT_EQ(g_calls, (std::vector<int>{101, 6}));
  Timer_Stop(rearmsThenArmsAnother);
}

TEST_F(DeferredCalls, ClockSetBackFiresEverythingOnTheNextPass) {
  ASSERT_EQ(Timer_Start(kCallbacks[0], 60000), 1);
  ASSERT_EQ(Timer_Start(kCallbacks[1], 3000), 1);
  // One millisecond back is enough to run both calls, and they run in slot order, not by delay:
  // 60000 comes before 3000.
  clock.stepWallBackMs(1);
  Timer_Task();
  EXPECT_EQ(g_calls, (std::vector<int>{0, 1}));
}
