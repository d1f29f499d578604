/*
 * Keeps two kinds of passes under one mutex: threads it owns in runners_, and passes entered
 * elsewhere, counted in active_. Once stopping_ is set, neither kind can begin.
 */
#include "watchdog_threads.h"

WatchdogThreads::~WatchdogThreads() { stop(); }

WatchdogThreads::Pass::Pass(WatchdogThreads& group) : group_(group) {
  std::lock_guard<std::mutex> lock(group_.mutex_);
  entered_ = !group_.stopping_;
  if (entered_) ++group_.active_;
}

WatchdogThreads::Pass::~Pass() {
  if (!entered_) return;
  std::lock_guard<std::mutex> lock(group_.mutex_);
  if (--group_.active_ == 0) group_.idle_.notify_all();
}

void WatchdogThreads::reapFinished() {
  for (auto it = runners_.begin(); it != runners_.end();) {
    // A set flag means the pass has returned, so this join is brief even with the mutex held.
    if (it->done->load()) {
      it->thread.join();
      it = runners_.erase(it);
    } else {
      ++it;
    }
  }
}

void WatchdogThreads::start(std::function<void()> pass) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return;
  reapFinished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([pass = std::move(pass), done] {
    pass();
    done->store(true);
  });
  runners_.push_back(Runner{std::move(thread), std::move(done)});
}

void WatchdogThreads::stop() {
  std::vector<Runner> runners;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    runners.swap(runners_);
  }
  // Raised and joined with the mutex free, because a pass that calls start() or leaves a Pass
  // needs it to finish.
  stop_.raise();
  for (auto& runner : runners) runner.thread.join();
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return active_ == 0; });
}
