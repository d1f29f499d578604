// Programme encoder layer: up to two encoder instances on the codec library
// in task mode. Each has an input ring of four NV12 frames living in the
// library's frame buffers (the producer writes straight into them) and an
// encoder thread that hands every access unit, the stream header first, to
// the instance's packet callback.
#pragma once
#include <cstdint>

// One Annex-B access unit, valid only during the call; codec is a fourcc
// ("H264" for H.264 and H.265, "MJPG" for MJPEG). The result is not used.
typedef int (*h26x_packet_callback_t)(unsigned char* data, int length, int codec, int width, int height);

// Codec library coding types.
constexpr int RKMPP_CODING_AVC = 7;
constexpr int RKMPP_CODING_MJPEG = 8;
constexpr int RKMPP_CODING_HEVC = 16777220;
constexpr int RKMPP_MAX_KBPS = 80000;

// The first free instance's index, or -1 (none free, or no thread).
// Bit rates above RKMPP_MAX_KBPS are limited to it.
int rkmpp_encoder_api_init(int width, int height, int fps, uint32_t fourcc, int coding, int kbps, int gop, int rotation,
                           int mirroring, h26x_packet_callback_t callback);
// Refuses pushes at once, waits for a push in progress, stops and joins the
// encoder thread (which releases its buffers), then frees the instance.
void rkmpp_encoder_api_uninit(int index);

// Zero-copy push: the slot index with *buffer set to the frame buffer, or -1
// (bad index or length, instance not in use or not running, ring full or a
// push in progress, length above the slot's capacity). push_end commits.
int rkmpp_encoder_api_push_video_data_to_buf_fifo_start(int index, unsigned char** buffer, int length, int width,
                                                        int height, uint32_t fourcc);
void rkmpp_encoder_api_push_video_data_to_buf_fifo_end(int index);
// Copying push (nothing in the engine calls it).
int rkmpp_encoder_api_push_video_data_to_buf_fifo(int index, const unsigned char* data, int length, int width,
                                                  int height, uint32_t fourcc);
// The encoder thread's side.
int rkmpp_encoder_api_pop_video_data_from_buf_fifo_start(int index);
void rkmpp_encoder_api_pop_video_data_from_buf_fifo_end(int index);
int rkmpp_encoder_api_buf_fifo_init(int index);
int rkmpp_encoder_api_buf_fifo_uninit(int index);

int rkmpp_encoder_get_width(int index);
int rkmpp_encoder_get_height(int index);
int rkmpp_encoder_get_fps(int index);
int rkmpp_encoder_get_gop(int index);
int rkmpp_encoder_get_rotation(int index);
int rkmpp_encoder_get_mh265(int index);
int rkmpp_encoder_get_bps(int index);  // kbit/s
void rkmpp_encoder_set_idr(int index);
bool rkmpp_encoder_api_encoder_is_working(int index);

// Codec library frame format of an input fourcc (0, NV12, for unknown ones).
int rkmpp_encoder_frame_format(uint32_t fourcc);
// Bytes of one frame buffer: strides aligned to 64, x 3/2 (x 2, x 4 for
// wider formats).
uint32_t rkmpp_encoder_frame_buffer_size(int hor_stride, int ver_stride, int format);
