// Entry points of the video modules (capture, previews, encoder, HDMI
// output, USB camera, media player, still pictures, web page overlay,
// delayed replay) that the engine API calls. Until a module lands, video.cpp
// holds a weak stand-in for each with the module's idle result.
#pragma once
#include <cstdint>

// USB camera on the HDMI output.
void kovavesk_uvc_camera_enable(bool on);
bool kovavesk_uvc_camera_is_enable(void);

// Whether the DRM connector of the HDMI output reports connected.
bool kovavesk_hdmitx_is_connect(void);

// Media-file player. play_start reads the path while the file plays: 1
// playing; -1 no path, -2 the last file not stopped, -3 playing.
int kovavesk_media_file_ctrl_init(void);
void kovavesk_media_file_ctrl_uninit(void);
int kovavesk_meida_file_ctrl_play_start(char* path);
int kovavesk_media_file_ctrl_play_stop(void);  // 1 when nothing played
bool kovavesk_media_file_ctrl_pause_play(bool pause);
int kovavesk_media_file_ctrl_set_pos_play(int seconds);
int kovavesk_media_file_ctrl_get_play_pos(void);
bool kovavesk_media_file_is_playing(void);
int kovavesk_media_file_set_play_volume(int index);  // 0-37; the current index
int kovavesk_media_file_get_play_volume(void);

// Still pictures.
int kovavesk_picture_display_start(char* path);  // 1 showing, 0 not shown
void kovavesk_picture_display_stop(void);
int kovavesk_picture_get_raw_data(char* path, unsigned char* buffer, int capacity, int* width, int* height,
                                  int fourcc);  // bytes written
void kovavesk_picture_get_width_height(int* width, int* height);

// Web page overlay.
int html_overlay_init(void);
int html_overlay_start(char* url);
void html_overlay_stop(void);

// Delayed replay.
int delayed_playback_enabled(bool on);
int delayed_playback_start(bool on);
bool delayed_playback_is_enabled(void);
bool delayed_playback_is_starting(void);
int delay_playback_get_seconds(void);
int delay_playback_set_seconds(int seconds);                   // 1-60, only while disabled; the delay after the call
int delay_playback_set_display_recution_of_speed(int factor);  // 1-3; the factor after the call
int delay_playback_get_display_recution_of_speed(void);

// HDMI output frame ring. A push returns the slot (0-119) or -1 when the
// output is not connected or has no slot; a reservation hands out the slot's
// NV12 buffer through *out and is committed with push_image_end. The size
// query writes nothing while the output is not connected.
bool kovavesk_hdmitx_display_is_connected(void);
void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps);
int kovavesk_hdmitx_display_push_image_start(char** out, int size, int width, int height, int fourcc);
int kovavesk_hdmitx_display_push_image_start_with_dts(char** out, int size, int width, int height, int fourcc,
                                                      uint64_t stamp);
int kovavesk_hdmitx_display_push_image_with_dts(char* data, int size, int width, int height, int fourcc,
                                                uint64_t stamp);
void kovavesk_hdmitx_display_push_image_end(void);


// Encoded programme units for the delay queue: copied while delayed replay
// is enabled, ignored otherwise.
void delayed_playback_push_video_queue(const unsigned char* data, int length);
