// Weak stand-ins: the real definitions win at link time when their modules land.
#include "base.h"

<<<<<<< HEAD
KV_PENDING int kovavesk_csi_video_init(void) { return 0; }
KV_PENDING void kovavesk_csi_video_uninit(void) {}
=======
KV_PENDING int kovavesk_hdmitx_display_init(void) { return 0; }
KV_PENDING void kovavesk_hdmitx_display_uninit(void) {}
KV_PENDING void delayed_playback_init(void) {}
KV_PENDING void delayed_playback_uninit(void) {}
>>>>>>> main
KV_PENDING void kovavesk_uvc_camera_capture_init(void) {}
KV_PENDING void kovavesk_uvc_camera_capture_uninit(void) {}
