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
struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* runThread(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  prctl(PR_SET_NAME, start->name.c_str(), 0, 0, 0);
  start->body();
  return nullptr;
}

int startThread(pthread_t* id, const char* name, std::function<void()> body, int detach_state) {
  auto* start = new ThreadStart{name ? name : "", std::move(body)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, detach_state);
  const int result = pthread_create(id, &attr, runThread, start);
  pthread_attr_destroy(&attr);
  if (result != 0) delete start;
  return result;
}
}  // namespace

int start_detached_thread(const char* name, std::function<void()> body) {
  pthread_t id;
  return startThread(&id, name, std::move(body), PTHREAD_CREATE_DETACHED);
}

int start_joinable_thread(pthread_t* id, const char* name, std::function<void()> body) {
  return startThread(id, name, std::move(body), PTHREAD_CREATE_JOINABLE);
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

int PollingThread::start() {
  std::lock_guard<std::mutex> lock(lifecycle_);
  if (alive_) return 0;
  if (!wake_) wake_ = new SysWake;
  wake_->set.store(false);  // a stop's wake-up the last thread did not take
  run_.store(true);
  const int result = start_joinable_thread(&thread_, name_, [this] { loop(); });
  alive_ = result == 0;
  if (!alive_) run_.store(false);
  return result;
}

void PollingThread::stop() {
  std::lock_guard<std::mutex> lock(lifecycle_);
  if (!alive_) return;
  run_.store(false);
  systick_wake(wake_);
  pthread_join(thread_, nullptr);
  alive_ = false;
}

void PollingThread::loop() {
  while (run_.load()) {
    pass_();
    if (run_.load()) systick_waitUs(wake_, uint64_t(period_ms_) * 1000u);
  }
}
