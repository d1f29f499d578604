// Virtual time for the worker tests: sleeps return at once, are logged and
// advance a virtual millisecond count; hooks let a test act at chosen points.
#pragma once
#include <QDateTime>
#include <functional>
#include <mutex>
#include <vector>

#include "worker_clock.h"

class ScriptedClock : public WorkerClock {
 public:
  ScriptedClock() { WorkerClock::install(this); }
  ~ScriptedClock() override { WorkerClock::install(nullptr); }

  QDateTime now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void setNow(const QDateTime& when) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = when;
  }

  bool sleepMs(int ms, StopFlag* stop) override {
    std::function<void(int)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleeps_.push_back(ms);
      if (ms > 0) elapsedMs_ += ms;
      hook = onSleep_;
    }
    if (hook) hook(ms);
    return !(stop && stop->raised());
  }

  // Called after each sleep is counted, on the sleeping thread.
  void onSleep(std::function<void(int)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onSleep_ = std::move(hook);
  }
  long long elapsedMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return elapsedMs_;
  }
  std::vector<int> sleeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }
  void clearSleeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.clear();
  }

 private:
  mutable std::mutex mutex_;
  QDateTime now_;
  long long elapsedMs_ = 0;
  std::vector<int> sleeps_;
  std::function<void(int)> onSleep_;
};
