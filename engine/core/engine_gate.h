// What keeps the caller's starts and the engine's stops apart. The exports
// may be called from several threads at once, also while castkit_uninit or
// the stop at exit runs: a start that got in before a stop began is waited
// for and then stopped with the rest; one that comes while a stop runs does
// nothing and says so; once the stop at exit has begun, every later start
// does so too, for as long as the process lives.
//
// No lock is held while a start or a stop runs: a stop only waits until the
// starts already in are out, so a module's own threads never wait on the gate.
#pragma once

// One start, held for as long as it runs. `what` names it in the line said
// when it is refused.
class EngineStartGate {
 public:
  explicit EngineStartGate(const char* what);
  ~EngineStartGate();
  EngineStartGate(const EngineStartGate&) = delete;
  EngineStartGate& operator=(const EngineStartGate&) = delete;

  bool passed() const { return passed_; }

 private:
  bool passed_ = false;
  bool first_ = false;  // the first start of the process to pass
};

// One stop (castkit_uninit or the stop at exit), held for as long as it runs:
// from its making, starts are refused; it returns once the starts that got in
// before (but the calling thread's own) are out. The end of the stop at exit
// leaves starts refused.
class EngineStopWindow {
 public:
  explicit EngineStopWindow(bool at_exit);
  ~EngineStopWindow();
  EngineStopWindow(const EngineStopWindow&) = delete;
  EngineStopWindow& operator=(const EngineStopWindow&) = delete;
};
