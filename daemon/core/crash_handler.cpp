/*
 * On a segmentation fault, writes the numbered stack frames to standard output and then lets the
 * signal's default action end the process. CrashHandler_Install has to run first, at start-up.
 */
#include "crash_handler.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kMaxFrames = 16;

// Only async-signal-safe calls from here on: write, backtrace (primed at
// start-up), backtrace_symbols_fd, signal, raise.
void put(const char* text) {
  ssize_t ignored = write(STDOUT_FILENO, text, strlen(text));
  (void)ignored;
}

// Digits are produced lowest first and then reversed; 7 with min_digits 2 prints 07. min_digits
// may be at most 12, the size of digits.
void putNumber(int value, int min_digits) {
  char digits[12];
  int n = 0;
  unsigned v = value < 0 ? unsigned(-value) : unsigned(value);
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v && n < 11);
  while (n < min_digits) digits[n++] = '0';
  char text[14];
  int len = 0;
  if (value < 0) text[len++] = '-';
  while (n) text[len++] = digits[--n];
  text[len] = '\0';
  put(text);
}

}  // namespace

void signal_handler_for_segv(int signo) {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  put("[");
  put(__func__);
  put(":");
  putNumber(__LINE__, 1);
  put("] backtrace() returned ");
  putNumber(count, 1);
  put(" addresses");
  for (int i = 0; i < count; ++i) {
    put("  [");
    putNumber(i, 2);
    put("] ");
    backtrace_symbols_fd(&frames[i], 1, STDOUT_FILENO);  // the symbol and a line end
  }
  // Without the default action restored, raise would lead back into this handler. SIGSEGV stays
  // blocked while its handler runs, so the raised signal takes effect on return.
  signal(signo, SIG_DFL);
  raise(signo);
}

void CrashHandler_Install(void) {
  void* frames[2];
  backtrace(frames, 2);
  struct sigaction action {};
  action.sa_handler = signal_handler_for_segv;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}
