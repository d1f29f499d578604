// Weak stand-ins: the real definitions win at link time when their modules land.
#include "base.h"

KV_PENDING int kovavesk_csi_video_init(void) { return 0; }
KV_PENDING void kovavesk_csi_video_uninit(void) {}
KV_PENDING void kovavesk_uvc_camera_capture_init(void) {}
KV_PENDING void kovavesk_uvc_camera_capture_uninit(void) {}
