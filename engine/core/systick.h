// Millisecond and microsecond ticks, the wrap-safe time-out test and sleeps.
// Built into both controld and libcastkit. Every wait in the system goes through these.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

uint32_t systick_getTick(void);
uint32_t GetSysTick(void);
uint64_t systick_getTick_us(void);
uint32_t systick_getElapseMS(uint32_t start);
bool isSysTickTimeout(uint32_t start, uint32_t timeout_ms);
bool systick_isTimetout(uint32_t start, uint32_t timeout_ms);
void SysDelay1ms(uint32_t ms);
void systick_delayMs(uint32_t ms);
void systick_delayUs(uint32_t us);  // short pauses on a bus, through the same time seam
int64_t system_time_millis(void);
// The monotonic clock in microseconds: for pacing that must not follow the time of day.
uint64_t systick_monotonic_us(void);

// A wake-up for one waiting thread, instead of a poll: systick_wake sets it
// (it stays set until a wait takes it) and systick_waitUs sleeps on the time
// seam until it is set or us have passed; true when it was set.
struct SysWake {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> set{false};
  // The wait on the real clock.
  void waitReal(uint64_t us) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::microseconds(us), [this] { return set.load(); });
  }
};
bool systick_waitUs(SysWake* wake, uint64_t us);
void systick_wake(SysWake* wake);

// The time seam. Production reads gettimeofday, CLOCK_MONOTONIC and sleeps for
// real; tests install another source (see VirtualClock in systick_clock.h).
struct SysClockSource {
  uint64_t (*wall_us)(void);       // wall clock, microseconds since the epoch
  int64_t (*monotonic_ns)(void);   // monotonic clock, nanoseconds
  void (*sleep_us)(uint64_t us);   // sleep
  // A wait for a wake-up (returns once it is set or us have passed) and the
  // source's part of setting one. Without them a wait is one sleep, cut
  // short only by a wake-up already set.
  void (*wait_us)(SysWake* wake, uint64_t us);
  void (*woke)(SysWake* wake);
};

// Installs a clock source; nullptr restores the real clock.
void systick_setClockSource(const SysClockSource* source);
