// Programme encoder parameters and monitor: the engine stores the wanted
// encoder here, and a monitor thread owns the one running encoder instance,
// creating it at start and re-creating it whenever the programme output size
// or a stored parameter differs from what it runs with (checked every 5 s).
// Pushes, IDR requests and getters go to that instance.
#pragma once
#include <cstdint>

#include "rkmpp_encoder.h"

// Stored parameters: the first and last values are ignored on set and read
// back as 0; a NULL pointer is skipped. No range check. Both return 0.
int kovavesk_set_h26x_encoder_params(int channel, int kbps, int width, int height, int fps, int gop, int rotation,
                                     int last);
int kovavesk_get_h26x_encoder_params(int* channel, int* kbps, int* width, int* height, int* fps, int* gop,
                                     int* rotation, int* last);
void kovavesk_h26x_encoder_set_h265(bool on);
bool kovavesk_h26x_encoder_get_h265(void);
void kovavesk_h26x_encoder_set_gop(int gop);
void kovavesk_h26x_encoder_set_bps(int kbps);
void kovavesk_h26x_encoder_set_width(int width);
void kovavesk_h26x_encoder_set_height(int height);
void kovavesk_h26x_encoder_set_fps(int fps);

// Asks the running encoder for an IDR frame; lost while none runs.
void kovavesk_h26x_encoder_set_idr(void);

// Starts the monitor with the packet callback: 1. Stopping (1, or 0 when
// the monitor was not running) joins the monitor and stops the encoder, so
// no unit reaches a consumer after the engine has shut down.
int kovavesk_h26x_encoder_init(h26x_packet_callback_t callback);
int kovavesk_h26x_encoder_uninit(void);

// Reserves the running encoder's next input slot: as the encoder layer's
// push start, with *buffer NULL and 0 while no encoder runs. push_end commits
// the reservation (nothing when none was made).
int kovavesk_h26x_encoder_push_start(unsigned char** buffer, int length, int width, int height, uint32_t fourcc);
void kovavesk_h26x_encoder_push_end(void);
int kovavesk_h26x_encoder_push(const unsigned char* data, int length, int width, int height, uint32_t fourcc);

// The running encoder's values (bit rate in kbit/s); 0 while none runs.
int kovavesk_h26x_encoder_get_width(void);
int kovavesk_h26x_encoder_get_height(void);
int kovavesk_h26x_encoder_get_fps(void);
int kovavesk_h26x_encoder_get_gop(void);
int kovavesk_h26x_encoder_get_bps(void);
int kovavesk_h26x_encoder_get_rotation(void);
int kovavesk_h26x_encoder_get_mh265(void);

// Stops the running encoder if any and starts one (NV12 input): the new
// index or -1. ctrl_uninit stops the instance of a non-negative index.
int kovavesk_h26x_encoder_ctrl_init(int width, int height, int fps, int kbps, int gop, int rotation,
                                    h26x_packet_callback_t callback, bool h265);
void kovavesk_h26x_encoder_ctrl_uninit(int index);

// One pass of the monitor (also the thread's body, 5 s apart).
void kovavesk_h26x_encoder_monitor_pass(void);
void* kovavesk_h26x_encoder_monitor_thread_process(void* arg);
