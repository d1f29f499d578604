// Stand-ins until the engine base services land; the real definitions win at link time.
#include "pictures.h"

KV_PENDING void avPrintf(const char*, ...) {}
