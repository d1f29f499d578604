// The receive side of the NDI path: one receive context per engine. A
// connection thread opens a receiver and frame-sync to the source, probes PTZ
// and runs the video and audio receive threads, which hand H.264 frames (and
// UYVY pictures) and 16-bit stereo blocks to the frame handler.
#pragma once
#include <cstdint>

typedef int (*ndi_rx_frame_handler_t)(uint8_t* video, int video_size, int width, int height, uint32_t fourcc,
                                      int64_t timestamp, uint8_t* audio, int audio_size);

// Disconnects any current source, then connects to the one of this name in
// the discovery's source list: 1, or 0 when it is not there.
int ndi_rx_ctrl_connect_source(const char* name, ndi_rx_frame_handler_t handler);
void ndi_rx_ctrl_disconnect_source(void);
bool ndi_rx_ctrl_get_source_connect_status(void);
// The latest received frame's size and rate (at connect: the discovery's).
void ndi_rx_ctrl_get_source_xres_yres(int* width, int* height, float* fps);

// The video receive thread's frame interval after a frame at fps: 1000 / fps
// in whole milliseconds, at most 255 and at least 1; the current interval
// stays for a rate of 0 or less.
uint8_t ndi_rx_next_frame_interval(uint8_t current_ms, float fps);
// Every channel of a planar float frame exactly 0.0.
bool ndi_rx_audio_is_silent(const float* planar, int channels, int samples, int channel_stride_floats);
