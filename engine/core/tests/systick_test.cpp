/*
 * Checks the tick, delay, time-out and wake-up calls of systick.h, mostly on a VirtualClock whose
 * constructor argument is the tick GetSysTick() then reports. On that clock a sleep moves time on
 * and adds its length to sleptUs(), so the wrap of the 32-bit tick can be tested at exact values.
 * Two tests install no clock and run in real time, with upper bounds wide enough for a loaded
 * machine.
 */
#include <gtest/gtest.h>

#include <thread>

#include "systick.h"
#include "systick_clock.h"

struct TimeoutCase {
  const char* what;
  uint32_t start;
  uint32_t now;
  uint32_t timeout;
  // Across the wrap the rule counts one millisecond short: from 0xFFFFFFF0 to 5 is 21 ms but
  // counts as 20, so a time-out of 20 has expired and one of 21 has not.
  bool expired;
};

class TimeoutRule : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutRule, MatchesTheWrapSafeRule) {
  const TimeoutCase& c = GetParam();
  VirtualClock clock(c.now);
  EXPECT_EQ(isSysTickTimeout(c.start, c.timeout), c.expired) << c.what;
  EXPECT_EQ(systick_isTimetout(c.start, c.timeout), c.expired) << c.what;
}

// A now below start can mean a wrap or a clock set back. 5000 to 4999 must expire even with the
// longest time-out, while 0x80000000 to 0x7FFFFFFE still counts as a wrap, one short of its
// time-out.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeoutRule,
    ::testing::Values(
        TimeoutCase{"plain, not yet", 1000, 1019, 20, false},
        TimeoutCase{"plain, exactly", 1000, 1020, 20, true},
        TimeoutCase{"plain, zero timeout", 1000, 1000, 0, true},
        TimeoutCase{"wrap, distance 21 minus 1 reaches 20", 0xFFFFFFF0u, 5, 20, true},
        TimeoutCase{"wrap, one more ms needed", 0xFFFFFFF0u, 5, 21, false},
        TimeoutCase{"wrap, now at the branch limit", 0x80000000u, 0x7FFFFFFEu, 0xFFFFFFFEu, false},
        TimeoutCase{"set back by one ms, longest timeout", 5000, 4999, 0xFFFFFFFFu, true},
        TimeoutCase{"set back, start below half range", 0x7FFFFFFFu, 3, 100, true},
        TimeoutCase{"set back, now above branch limit", 0xFFFFFFF0u, 0x7FFFFFFFu, 100, true}));

TEST(Ticks, ElapsedAcrossTheWrapHasNoExtraMillisecond) {
  VirtualClock clock(5);
  EXPECT_EQ(systick_getElapseMS(0xFFFFFFF0u), 21u);
}

TEST(Ticks, VirtualClockAdvancesOnSleepAndCrossesTheWrap) {
  VirtualClock clock(0xFFFFFFFAu);
  const uint32_t start = GetSysTick();
  const int64_t mono = system_time_millis();
  systick_delayMs(10);
  // Six milliseconds lead from 0xFFFFFFFA to 0, and four remain.
  EXPECT_EQ(GetSysTick(), 4u);  // wrapped
  EXPECT_EQ(system_time_millis() - mono, 10);
  EXPECT_EQ(clock.sleptUs(), 10000u);
  EXPECT_FALSE(isSysTickTimeout(start, 10));  // across the wrap one more ms is needed
  EXPECT_TRUE(isSysTickTimeout(start, 9));
}

TEST(Ticks, MicrosecondPausesGoThroughTheClockSeam) {
  VirtualClock clock(1000);
  const uint64_t before = systick_getTick_us();
  systick_delayUs(50);
  systick_delayUs(100);
  EXPECT_EQ(clock.sleptUs(), 150u);
  EXPECT_EQ(systick_getTick_us() - before, 150u);
}

TEST(Ticks, SettingTheWallClockBackLeavesMonotonicAlone) {
  VirtualClock clock(100000);
  const int64_t mono = system_time_millis();
  const uint32_t start = GetSysTick();
  clock.stepWallBackMs(5000);
  EXPECT_EQ(GetSysTick(), start - 5000);
  EXPECT_EQ(system_time_millis(), mono);
  // The tick is now 95000, below start, so even the longest time-out ends at once.
  EXPECT_TRUE(isSysTickTimeout(start, 0xFFFFFFFFu));
}

TEST(Ticks, RealClockTickAgreesWithMicrosecondsAndSleeps) {
  const uint64_t us = systick_getTick_us();
  const uint32_t ms = systick_getTick();
  // The microseconds are read first: a tick taken before them could be the smaller one, and the
  // unsigned difference would wrap to a huge value.
  EXPECT_LE(uint32_t(ms - uint32_t(us / 1000)), 2u);
  const int64_t before = system_time_millis();
  SysDelay1ms(20);
  const int64_t slept = system_time_millis() - before;
  EXPECT_GE(slept, 20);
  EXPECT_LT(slept, 500);
}

TEST(Ticks, AWaitEndsAtItsWakeUpOrAtItsTimeOut) {
  using namespace std::chrono;
  SysWake wake;
  // Woken from another thread long before the time-out.
  std::thread waker([&wake] {
    std::this_thread::sleep_for(milliseconds(20));
    systick_wake(&wake);
  });
  auto before = steady_clock::now();
  EXPECT_TRUE(systick_waitUs(&wake, 60000000));
  // Half the time-out is enough to tell a wake-up from a wait that ran out.
  EXPECT_LT(steady_clock::now() - before, seconds(30));
  waker.join();
  // The wake-up was taken: the next wait runs to its time-out.
  before = steady_clock::now();
  EXPECT_FALSE(systick_waitUs(&wake, 20000));
  EXPECT_GE(steady_clock::now() - before, milliseconds(20));
  // Set before the wait: it returns at once.
  systick_wake(&wake);
  before = steady_clock::now();
  EXPECT_TRUE(systick_waitUs(&wake, 60000000));
  EXPECT_LT(steady_clock::now() - before, seconds(30));
}

TEST(Ticks, OnTheVirtualClockAWaitSleepsItsTimeUnlessWokenBefore) {
  VirtualClock clock(1000);
  SysWake wake;
  EXPECT_FALSE(systick_waitUs(&wake, 5000));
  EXPECT_EQ(clock.sleptUs(), 5000u);
  systick_wake(&wake);
  EXPECT_TRUE(systick_waitUs(&wake, 5000));
  // The total has not grown: a wake-up already set ends the wait without any sleep.
  EXPECT_EQ(clock.sleptUs(), 5000u);
}
