// A virtual clock for tests of engine threads that sleep in a loop: a sleeping
// thread stays asleep until the test advances time past its wake-up, and
// advanceMs() returns once every thread it woke is asleep again. So a test can
// say "after 100 ms of virtual time the thread has done its next pass".
// A thread waiting for a wake-up (systick_waitUs) sleeps on the clock until
// its time-out; setting the wake-up wakes it at once, and the next advanceMs()
// waits for it to sleep again too.
// The test's own thread must not sleep through the ticks while it is installed.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "systick.h"

class SteppedClock {
 public:
  SteppedClock();
  ~SteppedClock();
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

  // Moves time forward by ms, waking sleepers in order of their wake-up time.
  void advanceMs(uint64_t ms);
  // Waits (real time, bounded) until n threads are asleep on this clock.
  bool waitForSleepers(int n);
  int64_t nowMs();
  // Threads of this name sleep on the real clock: threads the test does not
  // step, such as a capture thread that a simulated device feeds in real time.
  void sleepInRealTime(const std::string& thread_name);
  // Sleeps taken on this clock so far (real-time ones not counted).
  uint64_t sleeps();

 private:
  static uint64_t wallUs();
  static int64_t monoNs();
  static void sleepUs(uint64_t us);
  static void waitUs(SysWake* wake, uint64_t us);
  static void woke(SysWake* wake);
  // Sleeps us, or until *wake is set when one is given.
  void sleep(std::unique_lock<std::mutex>& lock, uint64_t us, SysWake* wake = nullptr);
  bool settle(std::unique_lock<std::mutex>& lock);

  // Process-wide, so a thread that took the clock just before the test
  // removed it never touches a destroyed object: it finds active_ empty.
  static SteppedClock* active_;
  static std::mutex mutex_;
  static std::condition_variable changed_;
  uint64_t now_us_ = 1000000000ull;
  std::multimap<uint64_t, int> sleepers_;  // wake-up time -> ticket
  std::set<int> woken_;                    // tickets woken, still in sleepers_
  std::map<int, SysWake*> waits_;          // tickets waiting for a wake-up
  int next_ticket_ = 0;
  int running_ = 0;  // woken and not asleep again
  bool closing_ = false;
  std::set<std::string> real_time_threads_;
  uint64_t sleeps_ = 0;
  static const SysClockSource source_;
};
