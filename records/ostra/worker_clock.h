// The time seam of the queue workers: every sleep of the loops and watchdog
// passes and every date of the day log goes through the installed clock. The
// real clock is the default; tests install one that steps virtual time.
#pragma once
#include <QDateTime>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Raised once to end waits early (a worker being destroyed).
class StopFlag {
 public:
  void raise();
  bool raised() const;
  // Waits until the flag is raised or the deadline passes; true when raised.
  bool waitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

class WorkerClock {
 public:
  virtual ~WorkerClock() = default;
  // Local date and time.
  virtual QDateTime now();
  // Sleeps ms whole milliseconds, resuming after interruptions until the full
  // time has passed; 0 or less does not sleep. With a stop flag the sleep ends
  // early once the flag is raised; the result is false when it was.
  virtual bool sleepMs(int ms, StopFlag* stop = nullptr);

  // The clock in use; install(nullptr) restores the real clock.
  static WorkerClock& current();
  static void install(WorkerClock* clock);
};
