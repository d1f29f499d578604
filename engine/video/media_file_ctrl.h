// The media file controller behind the engine API: play, stop, pause, seek
// and volume of one file on the HDMI output; the video and audio output
// threads between the demuxer and the display and audio channel 1.
#pragma once
#include <cstdint>

#include "avqueue.h"

int kovavesk_media_file_ctrl_init(void);  // 0
void kovavesk_media_file_ctrl_uninit(void);
// 1 playing; -1 no path, a path of 1024 bytes or more or one that names
// something other than a regular file (regular_file.h), -2 the last file not
// stopped, -3 playing. The player keeps its own copy of the path.
int kovavesk_meida_file_ctrl_play_start(char* path);
int kovavesk_media_file_ctrl_play_stop(void);  // 1 when nothing played, else 0
bool kovavesk_media_file_ctrl_pause_play(bool pause);
int kovavesk_media_file_ctrl_set_pos_play(int seconds);
int kovavesk_media_file_ctrl_get_play_pos(void);
bool kovavesk_media_file_is_playing(void);
int kovavesk_media_file_set_play_volume(int index);  // 0-37; the current index
int kovavesk_media_file_get_play_volume(void);
uint32_t kovavesk_media_file_ctrl_get_pcm_fifo_size(void);
// Exactly length bytes, or 0 when fewer are held.
int kovavesk_media_file_ctrl_pop_pcm_data(unsigned char* buffer, int length);
bool kovavesk_media_file_ctrl_pop_avdata(_AVData** out);  // the caller frees the unit
void kovavesk_media_file_ctrl_clear_h26x_data(void);
int kovavesk_media_file_ctrl_pop_h26x_data(unsigned char* buffer, int capacity);
