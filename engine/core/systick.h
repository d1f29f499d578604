// Millisecond and microsecond ticks, the wrap-safe time-out test and sleeps.
// Built into both controld and libcastkit. Every wait in the system polls these.
#pragma once
#include <cstdint>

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

// The time seam. Production reads gettimeofday, CLOCK_MONOTONIC and sleeps for
// real; tests install another source (see VirtualClock in systick_clock.h).
struct SysClockSource {
  uint64_t (*wall_us)(void);       // wall clock, microseconds since the epoch
  int64_t (*monotonic_ns)(void);   // monotonic clock, nanoseconds
  void (*sleep_us)(uint64_t us);   // sleep
};

// Installs a clock source; nullptr restores the real clock.
void systick_setClockSource(const SysClockSource* source);
