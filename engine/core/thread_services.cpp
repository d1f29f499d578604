#include "thread_services.h"

#include <sched.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "systick.h"

#ifdef KV_SIMULATORS
namespace {
// A host runs many engines side by side (each test of the suite is a device
// of its own): pinned as on the device, all their threads would queue on
// cores 1-3 of a larger machine while the others idle. KV_CORE_PINNING=off,
// which the tests set, leaves the threads to the scheduler.
bool pinningOff() {
  const char* setting = getenv("KV_CORE_PINNING");
  return setting && strcmp(setting, "off") == 0;
}
}  // namespace
#endif

void set_working_cpuCore(int core) {
  if (core < 0 || core > 3) return;
#ifdef KV_SIMULATORS
  if (pinningOff()) return;
#endif
  printf("==wyl %s,%d,set -->cpuIndex:%d\n", __func__, __LINE__, core);
  cpu_set_t set;
  // Only among the cores the process was given: a thread moved onto one kept
  // for other work would take its time.
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0 || !CPU_ISSET(core, &set)) return;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void system_cmd(const char* command) {
  if (!command) return;
  FILE* pipe = popen(command, "r");
  if (pipe) pclose(pipe);  // waits for the command
}

int thread_priority_for_level(int level, int min, int max) {
  if (min < 0 || max < 0 || max - min < 3) return -1;
  const int low = min + 1;
  const int top = max - 1;
  switch (level) {
    case 1:
      return low;
    case 2:
      return (low + top - 1) / 2;
    case 3:
      return top - 2 > low ? top - 2 : low;
    case 4:
      return top;
    default:  // no caller passes another level: take the default
      return (low + top - 1) / 2;
  }
}

bool set_current_thread_priority(int level) {
  const int priority =
      thread_priority_for_level(level, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
  if (priority < 0) return false;
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

namespace {
struct DetachedStart {
  std::string name;
  std::function<void()> body;
};

void* runDetached(void* arg) {
  std::unique_ptr<DetachedStart> start(static_cast<DetachedStart*>(arg));
  prctl(PR_SET_NAME, start->name.c_str(), 0, 0, 0);
  start->body();
  return nullptr;
}
}  // namespace

int start_detached_thread(const char* name, std::function<void()> body) {
  auto* start = new DetachedStart{name ? name : "", std::move(body)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  const int result = pthread_create(&id, &attr, runDetached, start);
  pthread_attr_destroy(&attr);
  if (result != 0) delete start;
  return result;
}

void run_signal_init(_run_flag* flag) {
  flag->busy = 0;
  pthread_mutex_init(&flag->mutex, nullptr);
  pthread_cond_init(&flag->cond, nullptr);
}

void run_signal_uninit(_run_flag* flag) {
  flag->busy = 0;
  pthread_mutex_destroy(&flag->mutex);
  pthread_cond_destroy(&flag->cond);
}

void run_signal_lock(_run_flag* flag) {
  pthread_mutex_lock(&flag->mutex);
  flag->busy = 1;
  pthread_mutex_unlock(&flag->mutex);
}

void run_signal_unlock(_run_flag* flag) {
  pthread_mutex_lock(&flag->mutex);
  pthread_cond_signal(&flag->cond);
  flag->busy = 0;
  pthread_mutex_unlock(&flag->mutex);
}

void run_signal_wait(_run_flag* flag) {
  pthread_mutex_lock(&flag->mutex);
  if (flag->busy == 1) {
    pthread_cond_wait(&flag->cond, &flag->mutex);  // once: a spurious wake-up also ends the wait
    flag->busy = 0;
  }
  pthread_mutex_unlock(&flag->mutex);
}

int DetachedPoller::start() {
  run_.store(true);
  bool expected = false;
  if (!alive_.compare_exchange_strong(expected, true)) return 0;
  const int result = start_detached_thread(name_, [this] { loop(); });
  if (result != 0) alive_.store(false);
  return result;
}

void DetachedPoller::loop() {
  for (;;) {
    while (run_.load()) {
      pass_();
      systick_delayMs(period_ms_);
    }
    alive_.store(false);
    // A start() that came while this thread was leaving found it alive and
    // started nothing: carry on for it.
    bool expected = false;
    if (!run_.load() || !alive_.compare_exchange_strong(expected, true)) return;
  }
}
