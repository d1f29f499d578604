#include "stepped_clock.h"

#include <pthread.h>

#include <chrono>
#include <thread>

SteppedClock* SteppedClock::active_ = nullptr;

namespace {
constexpr uint64_t kEpochUs = 1700000000ull * 1000000ull;
constexpr auto kSettleLimit = std::chrono::seconds(5);
}  // namespace

SteppedClock::SteppedClock() : source_{wallUs, monoNs, sleepUs} {
  active_ = this;
  systick_setClockSource(&source_);
}

SteppedClock::~SteppedClock() {
  // Back to the real clock first, then let every sleeper go and wait until
  // none is still inside this object.
  systick_setClockSource(nullptr);
  std::unique_lock<std::mutex> lock(mutex_);
  closing_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, kSettleLimit, [this] { return sleepers_.empty(); });
  active_ = nullptr;
}

uint64_t SteppedClock::wallUs() {
  std::lock_guard<std::mutex> lock(active_->mutex_);
  return kEpochUs + active_->now_us_;
}

int64_t SteppedClock::monoNs() {
  std::lock_guard<std::mutex> lock(active_->mutex_);
  return int64_t(active_->now_us_) * 1000;
}

void SteppedClock::sleepUs(uint64_t us) { active_->sleep(us); }

void SteppedClock::sleep(uint64_t us) {
  // A thread that advanceMs() woke counts as running until it sleeps again.
  thread_local SteppedClock* woken_by = nullptr;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!real_time_threads_.empty()) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (real_time_threads_.count(name)) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(us));
      return;
    }
  }
  ++sleeps_;
  if (woken_by == this && running_ > 0) --running_;
  woken_by = nullptr;
  const uint64_t wake = now_us_ + us;
  auto me = sleepers_.emplace(wake, next_ticket_++);
  changed_.notify_all();
  changed_.wait(lock, [&] { return closing_ || now_us_ >= wake; });
  sleepers_.erase(me);
  if (!closing_) woken_by = this;
  changed_.notify_all();
}

bool SteppedClock::settle(std::unique_lock<std::mutex>& lock) {
  return changed_.wait_for(lock, kSettleLimit, [this] { return running_ == 0; });
}

void SteppedClock::advanceMs(uint64_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t target = now_us_ + ms * 1000;
  for (;;) {
    settle(lock);
    auto first = sleepers_.begin();
    if (first == sleepers_.end() || first->first > target) break;
    now_us_ = first->first;
    // Everyone due now wakes; count them as running before they get the lock.
    for (auto it = sleepers_.begin(); it != sleepers_.end() && it->first <= now_us_; ++it) ++running_;
    changed_.notify_all();
    // Wait until each woken sleeper has left the table.
    changed_.wait_for(lock, kSettleLimit, [&] {
      return sleepers_.empty() || sleepers_.begin()->first > now_us_;
    });
  }
  now_us_ = target;
  settle(lock);
}

bool SteppedClock::waitForSleepers(int n) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kSettleLimit, [&] { return int(sleepers_.size()) >= n && running_ == 0; });
}

int64_t SteppedClock::nowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return int64_t(now_us_ / 1000);
}

void SteppedClock::sleepInRealTime(const std::string& thread_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  real_time_threads_.insert(thread_name);
}

uint64_t SteppedClock::sleeps() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sleeps_;
}
