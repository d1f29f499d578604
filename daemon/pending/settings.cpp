// Stand-ins for entry points built elsewhere; the real definitions replace
// them at link time.
#include "pending/settings.h"

KV_PENDING uint8_t GetWindowInputFormat(int) { return 127; }
