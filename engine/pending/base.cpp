// Weak stand-ins: the real definitions win at link time when their modules land.
#include "base.h"

KV_PENDING void kovavesk_uvc_camera_capture_init(void) {}
KV_PENDING void kovavesk_uvc_camera_capture_uninit(void) {}
