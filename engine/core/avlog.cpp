#include "avlog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "devroot.h"
#include "systick.h"
#include "thread_services.h"

namespace {
std::atomic<bool> g_quiet{true};  // nothing prints until the gate file has been read

void readGate() { g_quiet.store(log_gate_read_file() != 0); }

PollingThread g_gate("log_gate", readGate, 2000);
}  // namespace

void avPrintf(const char* format, ...) {
  if (g_quiet.load(std::memory_order_relaxed)) return;
  const time_t now = time_t(systick_getTick_us() / 1000000u);
  struct tm local;
  localtime_r(&now, &local);
  va_list args;
  va_start(args, format);
  // Hold the stream so that lines of different threads do not interleave.
  flockfile(stdout);
  printf("[%02d:%02d:%02d] ", local.tm_hour, local.tm_min, local.tm_sec);
  vprintf(format, args);
  fflush(stdout);
  funlockfile(stdout);
  va_end(args);
}

int log_gate_read_file(void) {
  FILE* f = fopen(device_path("/tmp/log_file").c_str(), "rb");
  if (!f) return 1;
  const int first = fgetc(f);
  fclose(f);
  return first == '0' ? 0 : 1;
}

void* log_gate_monitor_process(void*) {
  readGate();
  return nullptr;
}

void log_init(void) { g_gate.start(); }

void log_uninit(void) { g_gate.stop(); }
