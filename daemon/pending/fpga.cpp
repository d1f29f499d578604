// Stand-ins until the modules that own these land; theirs win at link time.
#include "pending/fpga.h"

KV_PENDING void Service_Task(void) {}
