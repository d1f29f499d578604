// Entry points of the video modules (capture, previews, encoder, HDMI
// output, USB camera, media player, still pictures, web page overlay,
// delayed replay) that the engine API calls. Until a module lands, video.cpp
// holds a weak stand-in for each with the module's idle result.
#pragma once
#include <cstdint>

// USB camera on the HDMI output.
void kovavesk_uvc_camera_enable(bool on);
bool kovavesk_uvc_camera_is_enable(void);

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

// Web page overlay.
int html_overlay_init(void);
int html_overlay_start(char* url);
void html_overlay_stop(void);

// The HDMI output, delayed replay and still pictures are declared by their modules.
#include "delayed_playback.h"
#include "hdmitx_display.h"
#include "still_pictures.h"
