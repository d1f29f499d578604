/*
 * Runs a function on a named POSIX thread and lets threads signal each other through an event. The
 * start data travels to the new thread in a heap record that changes owner once the thread exists.
 * A joinable thread has one owning object, and moves hand that ownership on so that it is joined
 * once. The event keeps its flag under a mutex, and its waits are timed on the monotonic clock, so
 * setting the wall clock does not disturb them.
 */
#include "platform_thread.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace Zarkeno {

PlatformThread::PlatformThread(PlatformThread&& other) noexcept : id_(other.id_), joinable_(other.joinable_) {
  // The source must forget the thread, or both destructors would join the same id.
  other.id_.reset();
  other.joinable_ = false;
}

PlatformThread& PlatformThread::operator=(PlatformThread&& other) noexcept {
  if (this != &other) {
    // The thread held so far is joined first, so the assignment blocks until its body returns.
    stop();
    id_ = other.id_;
    joinable_ = other.joinable_;
    other.id_.reset();
    other.joinable_ = false;
  }
  return *this;
}

PlatformThread::~PlatformThread() { stop(); }

void PlatformThread::stop() {
  if (!id_) return;
  if (joinable_) pthread_join(*id_, nullptr);
  // Clearing the id makes a second stop, such as the destructor's, do nothing; joining a thread
  // twice is undefined.
  id_.reset();
  joinable_ = false;
}

namespace {
struct StartRecord {
  std::function<void()> body;
  std::string name;
  ThreadAttributes attributes;
};

void* threadMain(void* arg) {
  // Takes ownership, so the record and whatever body captured are destroyed on this thread after
  // body returns.
  std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(arg));
  // PR_SET_NAME names the calling thread, so it has to run here and not in spawn.
  prctl(PR_SET_NAME, record->name.c_str(), 0, 0, 0);
  record->body();
  return nullptr;
}
}  // namespace

PlatformThread PlatformThread::spawn(std::function<void()> body, std::string name, ThreadAttributes attributes,
                                     bool joinable) {
  auto* record = new StartRecord{std::move(body), std::move(name), attributes};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
  pthread_t id;
  const int result = pthread_create(&id, &attr, threadMain, record);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error instead of setting errno. Only on failure is the record still
  // owned here; after a success the new thread may already have deleted it.
  if (result != 0) {
    fprintf(stderr, "==wyl %s: cannot create thread %s: %s\n", __func__, record->name.c_str(), strerror(result));
    delete record;
    return PlatformThread();
  }
  return PlatformThread(id, joinable);
}

Event::Event(bool manual_reset, bool initially_signalled) : manual_reset_(manual_reset), signalled_(initially_signalled) {
  pthread_mutex_init(&mutex_, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Must be the clock Wait computes its deadline with, as the default is the realtime clock.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&cond_, &attr);
  pthread_condattr_destroy(&attr);
}

Event::~Event() {
  pthread_mutex_destroy(&mutex_);
  pthread_cond_destroy(&cond_);
}

void Event::Set() {
  pthread_mutex_lock(&mutex_);
  signalled_ = true;
  // Wakes all waiters; with auto-reset the first to get the mutex clears the flag and the others
  // go on waiting.
  pthread_cond_broadcast(&cond_);
  pthread_mutex_unlock(&mutex_);
}

void Event::Reset() {
  pthread_mutex_lock(&mutex_);
  signalled_ = false;
  pthread_mutex_unlock(&mutex_);
}

bool Event::Wait(int ms) {
  timespec deadline{};
  const bool forever = ms < 0;  // -1, and any other negative time-out, waits without limit
  if (!forever) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    // The nanoseconds must stay below one second. Waiting 1700 ms from 5.6 s gives 6 s and
    // 1300000000 ns, carried over to 7 s and 300000000 ns.
    deadline.tv_nsec += long(ms % 1000) * 1000000;
    if (deadline.tv_nsec > 999999999) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
  }
  pthread_mutex_lock(&mutex_);
  int error = 0;
  // The flag is tested again after each wake-up, since a wait may end without a Set. The deadline
  // is absolute, so going round does not lengthen the time-out.
  while (!signalled_ && error == 0) {
    error = forever ? pthread_cond_wait(&cond_, &mutex_) : pthread_cond_timedwait(&cond_, &mutex_, &deadline);
  }
  // A time-out that raced with Set still finds the event signalled.
  const bool got = signalled_;
  if (got && !manual_reset_) signalled_ = false;
  pthread_mutex_unlock(&mutex_);
  return got;
}

}  // namespace Zarkeno
