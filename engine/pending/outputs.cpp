// Weak stand-ins: the real definitions win at link time when their modules land.
#include "outputs.h"

KV_PENDING void uvc_setframe(uint32_t) {}
