// SIGSEGV prints a backtrace and the process then dies by the signal.
#pragma once

void signal_handler_for_segv(int signo);
// Primes the backtrace machinery (its first use may allocate) and installs the handler.
void CrashHandler_Install(void);
