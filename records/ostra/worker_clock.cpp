/*
 * Routes sleeps and dates through a replaceable clock. A sleep given a StopFlag waits on its
 * condition variable, so raise() can cut it short.
 */
#include "worker_clock.h"

#include <atomic>
#include <thread>

namespace {
std::atomic<WorkerClock*> g_installed{nullptr};
}

void StopFlag::raise() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
  }
  changed_.notify_all();
}

bool StopFlag::raised() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return raised_;
}

bool StopFlag::waitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is tested before waiting, so a flag raised earlier returns true at once.
  return changed_.wait_until(lock, deadline, [this] { return raised_; });
}

QDateTime WorkerClock::now() { return QDateTime::currentDateTime(); }

bool WorkerClock::sleepMs(int ms, StopFlag* stop) {
  if (ms <= 0) return !(stop && stop->raised());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (stop) return !stop->waitUntil(deadline);
  std::this_thread::sleep_until(deadline);
  return true;
}

WorkerClock& WorkerClock::current() {
  static WorkerClock real;
  WorkerClock* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : real;
}

// Only the pointer is stored: the caller keeps ownership and must install another clock or nullptr
// before destroying this one.
void WorkerClock::install(WorkerClock* clock) { g_installed.store(clock, std::memory_order_release); }
