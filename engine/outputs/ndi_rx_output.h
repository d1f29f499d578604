// The output side of the NDI receive path: received H.264 frames are decoded
// in hardware and fitted to the HDMI output's picture on the blitter; the
// sound goes, at the play volume, to the HDMI output's audio channel 1.
#pragma once
#include <cstdint>

struct _AVData;
struct _AVQueue;

// 0 when the name is not in the discovery's source list; else sets up the
// PCM ring, the received-video queue and the decoder, starts the two output
// threads and connects the receive side: 1. A connected source is
// disconnected first.
int kovavesk_ndi_rx_ctrl_connect_source(char* name);
void kovavesk_ndi_rx_ctrl_disconnect_source(void);
// Indexes 0-37 are taken, others ignored; the current index (24 at load).
int kovavesk_ndi_rx_audio_set_volume(int index);
int kovavesk_ndi_rx_audio_get_play_volume(void);
int kovavesk_ndi_rx_ctrl_get_pcm_fifo_size(void);
int kovavesk_ndi_rx_ctrl_pop_pcm_data(unsigned char* buffer, int n);  // n bytes when n wait, else 0
int kovavesk_ndi_rx_ctrl_pop_avdata(_AVData** unit);                  // 1 when a frame was taken
int kovavesk_ndi_rx_ctrl_pop_h26x_data(unsigned char* buffer, int capacity);
void kovavesk_ndi_rx_ctrl_clear_h26x_data(void);

// The frame handler the receive side calls: 0 while the HDMI output is not
// connected, else 1.
int ndi_rx_frame_handler(uint8_t* video, int video_size, int width, int height, uint32_t fourcc, int64_t timestamp,
                         uint8_t* audio, int audio_size);
// Queues a received H.264 unit for the decoder; true when queued. A decoder
// that falls a full queue (two seconds) behind would lose the oldest units
// and decode every picture up to the next key frame from missing references
// (smeared pictures on the output): instead the newest units are left out,
// *skip_to_key set, until a key frame comes, which then takes the place of
// all that still waits.
bool ndi_rx_queue_unit(_AVQueue* queue, const uint8_t* unit, int size, bool* skip_to_key);
// Called by the decoder for each decoded frame (strides as decoded).
int kovavesk_ndi_rx_decoder_callback(char* data, int size, int fourcc, int width, int height);
// What the output thread hands the decoder: a picture of the output's size,
// with a descriptor, is shown where it was decoded; any other goes through
// kovavesk_ndi_rx_decoder_callback.
struct RkmppPicture;
int ndi_rx_show_picture(const RkmppPicture* picture);

// Cuts the top-left width x height out of an NV12 picture laid out with
// stride_width x stride_height and scales it to dst_width x dst_height into
// dst, in one blit. 1 done, -1 refused.
int ndi_rx_fit_nv12(const void* src, int stride_width, int stride_height, int width, int height, void* dst,
                    int dst_width, int dst_height);

// Inspection for tests: whether the output side holds a PCM ring, a queue, a decoder.
bool ndi_rx_output_has_pcm_ring(void);
bool ndi_rx_output_has_queue(void);
int ndi_rx_output_decoder(void);
