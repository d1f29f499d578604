#include "systick_clock.h"

VirtualClock* VirtualClock::active_ = nullptr;

namespace {
// Keep the epoch in a plausible range: the tick is the low 32 bits of
// milliseconds, so add whole multiples of 2^32 ms.
constexpr uint64_t kEpochBaseMs = uint64_t(400) << 32;
}  // namespace

VirtualClock::VirtualClock(uint32_t wall_ms)
    : wall_us_((kEpochBaseMs + wall_ms) * 1000u), source_{wallUs, monoNs, sleepUs, nullptr, nullptr} {
  active_ = this;
  systick_setClockSource(&source_);
}

VirtualClock::~VirtualClock() {
  systick_setClockSource(nullptr);
  active_ = nullptr;
}

void VirtualClock::advanceMs(uint64_t ms) {
  wall_us_ += ms * 1000u;
  mono_ns_ += int64_t(ms) * 1000000;
}

void VirtualClock::setWallMs(uint32_t wall_ms) { wall_us_ = (kEpochBaseMs + wall_ms) * 1000u; }

void VirtualClock::stepWallBackMs(uint64_t ms) { wall_us_ -= ms * 1000u; }

uint64_t VirtualClock::wallUs() { return active_->wall_us_.load(); }

int64_t VirtualClock::monoNs() { return active_->mono_ns_.load(); }

void VirtualClock::sleepUs(uint64_t us) {
  if (active_->sleep_hook_) active_->sleep_hook_();
  active_->slept_us_ += us;
  active_->wall_us_ += us;
  active_->mono_ns_ += int64_t(us) * 1000;
  if (active_->sleep_hook_) active_->sleep_hook_();
}
