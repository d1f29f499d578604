// Weak stand-ins for the video modules: each gives the module's idle result
// (no frame, no capture object, not connected, nothing playing, load-time
// settings). The real definitions win at link time when their modules land.
#include "video.h"

KV_PENDING int html_overlay_init(void) { return 0; }
KV_PENDING int html_overlay_start(char*) { return 0; }
KV_PENDING void html_overlay_stop(void) {}

