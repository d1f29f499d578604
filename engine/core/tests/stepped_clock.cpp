#include "stepped_clock.h"

#include <pthread.h>

#include <chrono>
#include <thread>

SteppedClock* SteppedClock::active_ = nullptr;
std::mutex SteppedClock::mutex_;
std::condition_variable SteppedClock::changed_;

namespace {
constexpr uint64_t kEpochUs = 1700000000ull * 1000000ull;
constexpr auto kSettleLimit = std::chrono::seconds(5);
}  // namespace

const SysClockSource SteppedClock::source_{wallUs, monoNs, sleepUs, waitUs, woke};

SteppedClock::SteppedClock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = this;
  }
  systick_setClockSource(&source_);
}

SteppedClock::~SteppedClock() {
  // Back to the real clock first, then let every sleeper go and wait until
  // none is still inside this object (closing wakes them all at once).
  systick_setClockSource(nullptr);
  std::unique_lock<std::mutex> lock(mutex_);
  closing_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return sleepers_.empty(); });
  active_ = nullptr;
}

uint64_t SteppedClock::wallUs() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!active_) {
    lock.unlock();
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count());
  }
  return kEpochUs + active_->now_us_;
}

int64_t SteppedClock::monoNs() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!active_) {
    lock.unlock();
    return int64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  return int64_t(active_->now_us_) * 1000;
}

void SteppedClock::sleepUs(uint64_t us) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!active_) {  // the test removed the clock after this thread took it
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return;
  }
  active_->sleep(lock, us);
}

void SteppedClock::waitUs(SysWake* wake, uint64_t us) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!active_) {  // the test removed the clock after this thread took it
    lock.unlock();
    wake->waitReal(us);
    return;
  }
  active_->sleep(lock, us, wake);
}

void SteppedClock::woke(SysWake* wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_) return;
  // The waiter counts as running from now on, as one advanceMs() woke.
  for (const auto& w : active_->waits_)
    if (w.second == wake && active_->woken_.insert(w.first).second) ++active_->running_;
  changed_.notify_all();
}

void SteppedClock::sleep(std::unique_lock<std::mutex>& lock, uint64_t us, SysWake* wake) {
  // A thread that advanceMs() or a wake-up woke counts as running until it
  // sleeps again.
  thread_local SteppedClock* woken_by = nullptr;
  if (!real_time_threads_.empty()) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (real_time_threads_.count(name)) {
      lock.unlock();
      if (wake)
        wake->waitReal(us);
      else
        std::this_thread::sleep_for(std::chrono::microseconds(us));
      return;
    }
  }
  ++sleeps_;
  if (woken_by == this && running_ > 0) --running_;
  woken_by = nullptr;
  const uint64_t due = now_us_ + us;
  const int ticket = next_ticket_++;
  auto me = sleepers_.emplace(due, ticket);
  if (wake) waits_.emplace(ticket, wake);
  changed_.notify_all();
  changed_.wait(lock, [&] { return closing_ || now_us_ >= due || (wake && wake->set.load()); });
  // Woken early by a wake-up that woke() has not counted yet: counted here.
  if (woken_.erase(ticket) == 0 && !closing_ && now_us_ < due) ++running_;
  waits_.erase(ticket);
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
    // Everyone due now wakes; count them as running before they get the lock,
    // each once: on a loaded machine one may still be on its way out of the
    // table when the wait below gives up.
    for (auto it = sleepers_.begin(); it != sleepers_.end() && it->first <= now_us_; ++it)
      if (woken_.insert(it->second).second) ++running_;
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
