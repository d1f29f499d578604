#include "systick.h"

#include <atomic>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

namespace {

uint64_t realWallUs() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec);
}

int64_t realMonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void realSleepUs(uint64_t us) {
  timespec req{time_t(us / 1000000u), long(us % 1000000u) * 1000};
  while (nanosleep(&req, &req) != 0) {
  }
}

void realWaitUs(SysWake* wake, uint64_t us) { wake->waitReal(us); }

const SysClockSource kRealClock{realWallUs, realMonotonicNs, realSleepUs, realWaitUs, nullptr};
std::atomic<const SysClockSource*> g_clock{&kRealClock};

const SysClockSource& activeClock() { return *g_clock.load(std::memory_order_acquire); }

}  // namespace

void systick_setClockSource(const SysClockSource* source) {
  g_clock.store(source ? source : &kRealClock, std::memory_order_release);
}

uint32_t systick_getTick(void) {
  // seconds * 1000 + microseconds / 1000, cut to 32 bits: the same as the
  // whole microsecond count divided by 1000.
  return uint32_t(activeClock().wall_us() / 1000u);
}

uint32_t GetSysTick(void) { return systick_getTick(); }

uint64_t systick_getTick_us(void) { return activeClock().wall_us(); }

uint32_t systick_getElapseMS(uint32_t start) { return systick_getTick() - start; }

bool isSysTickTimeout(uint32_t start, uint32_t timeout_ms) {
  const uint32_t now = systick_getTick();
  if (now >= start) return now - start >= timeout_ms;
  if (start >= 0x80000000u && now <= 0x7FFFFFFEu) {
    // The tick wrapped: one more millisecond is needed across the wrap.
    return uint32_t(now - start - 1u) >= timeout_ms;
  }
  return true;  // the clock was set back
}

bool systick_isTimetout(uint32_t start, uint32_t timeout_ms) { return isSysTickTimeout(start, timeout_ms); }

void SysDelay1ms(uint32_t ms) { activeClock().sleep_us(uint64_t(ms) * 1000u); }

void systick_delayMs(uint32_t ms) { SysDelay1ms(ms); }

void systick_delayUs(uint32_t us) { activeClock().sleep_us(us); }

bool systick_waitUs(SysWake* wake, uint64_t us) {
  const SysClockSource& clock = activeClock();
  if (!wake->set.load()) {
    if (clock.wait_us)
      clock.wait_us(wake, us);
    else
      clock.sleep_us(us);
  }
  return wake->set.exchange(false);
}

void systick_wake(SysWake* wake) {
  wake->set.store(true);
  {
    // A waiter between its look at the flag and its wait is in the wait by now.
    std::lock_guard<std::mutex> lock(wake->mutex);
  }
  wake->changed.notify_all();
  // A test clock's waiter waits on that clock instead.
  const SysClockSource& clock = activeClock();
  if (clock.woke) clock.woke(wake);
}

int64_t system_time_millis(void) { return activeClock().monotonic_ns() / 1000000; }

uint64_t systick_monotonic_us(void) { return uint64_t(activeClock().monotonic_ns() / 1000); }
