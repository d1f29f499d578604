// Thread and shell services every engine module uses: core pinning, thread
// priority, shell commands and the _run_flag wake-up object.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "systick.h"

// Pins the calling thread to core 0-3 alone; other values change nothing, nor
// does a core outside the thread's current affinity (one the machine lacks,
// or one the process was not given). Host builds leave every thread unpinned
// while the environment has KV_CORE_PINNING=off (the tests set it).
void set_working_cpuCore(int core);

// Runs a shell command, reads none of its output and waits for it to end.
// NULL does nothing; a failure to start it and its exit status are ignored.
void system_cmd(const char* command);

// Puts the calling thread in the real-time FIFO class at a priority derived
// from level 1-4; false when the system refuses it.
bool set_current_thread_priority(int level);
// The FIFO priority for a level given the policy's bounds; -1 when the bounds
// leave too little room (max - min < 3).
int thread_priority_for_level(int level, int min, int max);

// Quotes text for a POSIX shell: outside text never reaches a shell bare.
std::string shell_quote(const std::string& text);

// Starts a named detached thread; the pthread_create result (0 on success).
int start_detached_thread(const char* name, std::function<void()> body);
// Starts a named thread to be joined (pthread_join) through *id; the
// pthread_create result (0 on success).
int start_joinable_thread(pthread_t* id, const char* name, std::function<void()> body);

// Mutex-and-condition wake-up object.
struct _run_flag {
  int busy;
  pthread_mutex_t mutex;
  pthread_cond_t cond;
};
void run_signal_init(_run_flag* flag);
void run_signal_uninit(_run_flag* flag);
void run_signal_lock(_run_flag* flag);
void run_signal_unlock(_run_flag* flag);
void run_signal_wait(_run_flag* flag);

// A named worker that runs pass() and then waits period_ms on the time seam,
// from start() until stop(), which cuts its wait short and joins it. A worker
// still running when the process ends (started without the engine) keeps its
// wake-up object: it is never destroyed under a waiting thread.
class PollingThread {
 public:
  constexpr PollingThread(const char* name, void (*pass)(), uint32_t period_ms)
      : name_(name), pass_(pass), period_ms_(period_ms) {}
  // 0 when the worker runs (already or now), else the pthread_create result.
  int start();
  // Ends the worker after its current pass and waits for it to end.
  void stop();
  bool started() const { return run_.load(); }

 private:
  void loop();
  const char* name_;
  void (*pass_)();
  uint32_t period_ms_;
  std::mutex lifecycle_;  // start and stop one at a time
  std::atomic<bool> run_{false};
  bool alive_ = false;  // a thread to join; under lifecycle_
  pthread_t thread_{};
  SysWake* wake_ = nullptr;  // made by the first start, never freed
};
