// The queue workers' sleeps on the real clock, shortened: a millisecond lasts
// `usPerMs` microseconds (at 250, a 3000 ms reply time-out lasts 750 ms).
#pragma once
#include <chrono>
#include <thread>

#include "worker_clock.h"

class ScaledClock : public WorkerClock {
 public:
  explicit ScaledClock(int usPerMs) : usPerMs_(usPerMs) { install(this); }
  ~ScaledClock() override { install(nullptr); }
  bool sleepMs(int ms, StopFlag* stop) override {
    if (ms <= 0) return !(stop && stop->raised());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(ms * usPerMs_);
    if (stop) return !stop->waitUntil(deadline);
    std::this_thread::sleep_until(deadline);
    return true;
  }

 private:
  const int usPerMs_;
};
