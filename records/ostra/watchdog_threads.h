// The watchdog passes of one worker. Passes started by the worker run on
// threads it owns; passes the owner runs on its own threads are counted. When
// the worker goes away, stop() wakes every sleeping pass, joins the worker's
// threads and waits for the owner's passes to leave, so no pass outlives it.
// The send and receive loops count as passes of the owner's too.
// (A worker is therefore not destroyed from inside one of its own signals.)
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "worker_clock.h"

class WatchdogThreads {
 public:
  WatchdogThreads() = default;
  ~WatchdogThreads();
  WatchdogThreads(const WatchdogThreads&) = delete;
  WatchdogThreads& operator=(const WatchdogThreads&) = delete;

  // Marks one pass as running for its lifetime; false once stopping.
  class Pass {
   public:
    explicit Pass(WatchdogThreads& group);
    ~Pass();
    explicit operator bool() const { return entered_; }

   private:
    WatchdogThreads& group_;
    bool entered_;
  };

  StopFlag& stopFlag() { return stop_; }
  // Runs a pass on a new thread of the group (nothing once stopping).
  void start(std::function<void()> pass);
  void stop();

 private:
  struct Runner {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reapFinished();  // with mutex_ held

  StopFlag stop_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;
  bool stopping_ = false;
  std::vector<Runner> runners_;
};
