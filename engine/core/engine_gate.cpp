#include "engine_gate.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "engine_start.h"

namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable starts_out;
  int starts = 0;        // starts under way
  int stops = 0;         // stops under way
  bool exiting = false;  // the stop at exit has begun: no start passes again
  bool passed_once = false;
};

// Never destroyed: a thread may start or stop the engine while the process
// leaves, and a condition variable destroyed under a waiter blocks the exit.
Gate& gate() {
  static Gate* const g = new Gate;
  return *g;
}

thread_local int t_starts = 0;  // the starts under way on this thread

}  // namespace

EngineStartGate::EngineStartGate(const char* what) {
  Gate& g = gate();
  bool exiting;
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    exiting = g.exiting;
    passed_ = !exiting && g.stops == 0;
    if (passed_) {
      ++g.starts;
      first_ = !g.passed_once;
      g.passed_once = true;
    }
  }
  if (!passed_) {
    printf("castkit: %s refused: %s\n", what, exiting ? "the program is exiting" : "the engine is stopping");
    fflush(stdout);
    return;
  }
  ++t_starts;
  // What a start makes before castkit_init (or after castkit_uninit) is
  // stopped at exit as well: the stop is registered with the first start.
  if (first_) engine_register_stop_at_exit();
}

EngineStartGate::~EngineStartGate() {
  if (!passed_) return;
  --t_starts;
  Gate& g = gate();
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    --g.starts;
  }
  g.starts_out.notify_all();
  // Once more after the start: the file-level objects it made go at exit
  // after its stop, not before.
  if (first_) engine_register_stop_at_exit();
}

EngineStopWindow::EngineStopWindow(bool at_exit) {
  Gate& g = gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  ++g.stops;
  if (at_exit) g.exiting = true;
  // A stop begun inside a start of this thread (an exit from it) does not
  // wait for that start.
  const int own = t_starts;
  g.starts_out.wait(lock, [&] { return g.starts <= own; });
}

EngineStopWindow::~EngineStopWindow() {
  Gate& g = gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  --g.stops;
}
