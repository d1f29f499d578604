// Stand-ins until the modules that own these land; theirs win at link time.
#include "pending/fpga.h"

KV_PENDING int TBar_Task(void) { return 0; }
KV_PENDING void Service_Task(void) {}
