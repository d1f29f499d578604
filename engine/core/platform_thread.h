// Zarkeno::PlatformThread (a named thread that is joined when its owner lets
// go of it), Zarkeno::Event (auto- or manual-reset event on the monotonic
// clock) and Zarkeno::ThreadAttributes.
#pragma once
#include <pthread.h>

#include <functional>
#include <optional>
#include <string>

namespace Zarkeno {

using ThreadPriority = int;  // 1 lowest .. 4 highest

struct ThreadAttributes {
  ThreadAttributes() = default;
  ThreadAttributes& setPriority(ThreadPriority level) {
    priority = level;
    return *this;
  }
  ThreadPriority priority = 2;
};

class PlatformThread {
 public:
  PlatformThread() = default;
  PlatformThread(pthread_t id, bool joinable) : id_(id), joinable_(joinable) {}
  PlatformThread(PlatformThread&& other) noexcept;
  PlatformThread& operator=(PlatformThread&& other) noexcept;
  PlatformThread(const PlatformThread&) = delete;
  PlatformThread& operator=(const PlatformThread&) = delete;
  virtual ~PlatformThread();

  // Joins a joinable thread (the thread must end on its own), forgets a
  // detached one; afterwards the object holds no thread.
  void stop();
  bool holdsThread() const { return id_.has_value(); }

  // Starts body on a new thread named name (the kernel keeps 15 bytes). The
  // priority is carried but not applied. When the thread cannot be created
  // the result holds no thread and the failure is printed.
  static PlatformThread spawn(std::function<void()> body, std::string name,
                              ThreadAttributes attributes = ThreadAttributes(), bool joinable = true);

 private:
  std::optional<pthread_t> id_;
  bool joinable_ = false;
};

class Event {
 public:
  Event() : Event(false, false) {}
  Event(bool manual_reset, bool initially_signalled);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // true when signalled, false when ms ran out; -1 waits without limit. An
  // auto-reset event is consumed by the wait that sees it.
  bool Wait(int ms);

 private:
  pthread_mutex_t mutex_;
  pthread_cond_t cond_;
  bool manual_reset_;
  bool signalled_;
};

}  // namespace Zarkeno
