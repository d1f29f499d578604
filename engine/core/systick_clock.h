// A virtual clock for tests: time stands still until a sleep advances it or a
// test moves it. Install with VirtualClock::install(); the destructor restores
// the real clock. A wait for a wake-up sleeps its whole time unless the
// wake-up is already set.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "systick.h"

class VirtualClock {
 public:
  // wall_ms: the initial 32-bit millisecond tick (e.g. just below the wrap).
  explicit VirtualClock(uint32_t wall_ms = 1000000u);
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  void advanceMs(uint64_t ms);                // both clocks move forward
  void setWallMs(uint32_t wall_ms);           // wall clock set (forward or back); monotonic unchanged
  void stepWallBackMs(uint64_t ms);           // wall clock set back
  uint64_t sleptUs() const { return slept_us_.load(); }
  // Called on the sleeping thread as every sleep begins and again once it has
  // moved the clock on: lets a simulated device take what was written before
  // the sleep and answer what is due by its end.
  void setSleepHook(std::function<void()> hook) { sleep_hook_ = std::move(hook); }

 private:
  static uint64_t wallUs();
  static int64_t monoNs();
  static void sleepUs(uint64_t us);
  static VirtualClock* active_;

  std::atomic<uint64_t> wall_us_;
  std::atomic<int64_t> mono_ns_{1000000000};
  std::atomic<uint64_t> slept_us_{0};
  SysClockSource source_;
  std::function<void()> sleep_hook_;
};
