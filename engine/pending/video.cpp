// Weak stand-ins for the video modules: each gives the module's idle result
// (no frame, no capture object, not connected, nothing playing, load-time
// settings). The real definitions win at link time when their modules land.
#include "video.h"

KV_PENDING void kovavesk_uvc_camera_enable(bool) {}
KV_PENDING bool kovavesk_uvc_camera_is_enable(void) { return false; }

KV_PENDING int kovavesk_media_file_ctrl_init(void) { return 0; }
KV_PENDING void kovavesk_media_file_ctrl_uninit(void) {}
KV_PENDING int kovavesk_meida_file_ctrl_play_start(char*) { return -1; }
KV_PENDING int kovavesk_media_file_ctrl_play_stop(void) { return 1; }
KV_PENDING bool kovavesk_media_file_ctrl_pause_play(bool) { return false; }
KV_PENDING int kovavesk_media_file_ctrl_set_pos_play(int) { return 0; }
KV_PENDING int kovavesk_media_file_ctrl_get_play_pos(void) { return 0; }
KV_PENDING bool kovavesk_media_file_is_playing(void) { return false; }
KV_PENDING int kovavesk_media_file_set_play_volume(int) { return 24; }
KV_PENDING int kovavesk_media_file_get_play_volume(void) { return 24; }

KV_PENDING int html_overlay_init(void) { return 0; }
KV_PENDING int html_overlay_start(char*) { return 0; }
KV_PENDING void html_overlay_stop(void) {}

