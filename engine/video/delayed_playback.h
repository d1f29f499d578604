// Delayed replay: shows the programme on the HDMI output a fixed number of
// seconds late and can record the delayed stream. While enabled, every encoded
// programme unit is also queued here; an output thread waits until the queue
// holds the delay, then takes one unit per programme frame time, decodes it
// and pushes the pictures into the HDMI output ring. Recording writes the
// units leaving the queue to an FLV file for one delay length.
#pragma once
#include <cstdint>

void delayed_playback_init(void);
void delayed_playback_uninit(void);
int delayed_playback_enabled(bool on);  // 0; nothing before init
int delayed_playback_start(bool on);    // 0; nothing before init; a start the recorder refuses records nothing
bool delayed_playback_is_enabled(void);
bool delayed_playback_is_starting(void);      // the delayed stream is being recorded
int delay_playback_set_seconds(int seconds);  // 1-60, only while disabled; the delay after the call
int delay_playback_get_seconds(void);
int delay_playback_set_display_recution_of_speed(int factor);  // 1-3; the factor after the call
int delay_playback_get_display_recution_of_speed(void);
// One encoded programme unit (copied) while enabled.
void delayed_playback_push_video_queue(const unsigned char* data, int length);
void delayed_playback_clear_video_queue(void);
// Receives each decoded picture (strides as width and height).
int delayed_playback_decoder_callback(char* data, int size, int fourcc, int width, int height);
