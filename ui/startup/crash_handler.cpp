#include "crash_handler.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kMaxFrames = 16;

void writeText(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Decimal text of a small non-negative number, zero-padded to `width`.
void writeNumber(int value, int width) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  while (n < width && n < 11) digits[n++] = '0';
  char text[12];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n] = '\0';
  writeText(text);
}

void onSegv(int sig) {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  for (int i = 0; i < count; ++i) {
    writeText("  [");
    writeNumber(i, 2);
    writeText("] ");
    backtrace_symbols_fd(&frames[i], 1, STDOUT_FILENO);  // the symbol text and a newline, no malloc
  }
  writeText("backtrace() returned ");
  writeNumber(count, 1);
  writeText(" addresses\n");
  signal(sig, SIG_DFL);
  raise(sig);  // delivered once the handler returns: the process ends by the signal
}

}  // namespace

void installSegvBacktrace() {
  // The first backtrace() loads the unwinder, which allocates; do it here and
  // not in the handler.
  void* prime[1];
  (void)backtrace(prime, 1);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onSegv;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}
