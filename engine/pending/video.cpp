// Weak stand-ins for the video modules: each gives the module's idle result
// (no frame, no capture object, not connected, nothing playing, load-time
// settings). The real definitions win at link time when their modules land.
#include "video.h"

KV_PENDING void kovavesk_uvc_camera_enable(bool) {}
KV_PENDING bool kovavesk_uvc_camera_is_enable(void) { return false; }

KV_PENDING bool kovavesk_hdmitx_is_connect(void) { return false; }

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

KV_PENDING int kovavesk_picture_display_start(char*) { return 0; }
KV_PENDING void kovavesk_picture_display_stop(void) {}
KV_PENDING int kovavesk_picture_get_raw_data(char*, unsigned char*, int, int*, int*, int) { return 0; }
KV_PENDING void kovavesk_picture_get_width_height(int*, int*) {}

KV_PENDING int html_overlay_init(void) { return 0; }
KV_PENDING int html_overlay_start(char*) { return 0; }
KV_PENDING void html_overlay_stop(void) {}

KV_PENDING int delayed_playback_enabled(bool) { return 0; }
KV_PENDING int delayed_playback_start(bool) { return 0; }
KV_PENDING bool delayed_playback_is_enabled(void) { return false; }
KV_PENDING bool delayed_playback_is_starting(void) { return false; }
KV_PENDING int delay_playback_get_seconds(void) { return 10; }
KV_PENDING int delay_playback_set_seconds(int) { return 10; }
KV_PENDING int delay_playback_set_display_recution_of_speed(int) { return 1; }
KV_PENDING int delay_playback_get_display_recution_of_speed(void) { return 1; }

KV_PENDING bool kovavesk_hdmitx_display_is_connected(void) { return false; }
KV_PENDING void kovavesk_hdmitx_display_get_width_height_fps(int*, int*, float*) {}
KV_PENDING int kovavesk_hdmitx_display_push_image_start(char**, int, int, int, int) { return -1; }
KV_PENDING int kovavesk_hdmitx_display_push_image_start_with_dts(char**, int, int, int, int, uint64_t) { return -1; }
KV_PENDING int kovavesk_hdmitx_display_push_image_with_dts(char*, int, int, int, int, uint64_t) { return -1; }
KV_PENDING void kovavesk_hdmitx_display_push_image_end(void) {}


KV_PENDING void delayed_playback_push_video_queue(const unsigned char*, int) {}
