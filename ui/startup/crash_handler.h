// SIGSEGV: print the stack (up to 16 addresses) on standard output, then die by
// the signal. The handler allocates nothing, so it also works when the fault
// hit inside the allocator.
#pragma once

void installSegvBacktrace();
