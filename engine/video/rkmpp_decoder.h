// Hardware decoder: two instances that the local sources of the HDMI output
// share (USB camera, media player, delayed replay, NDI receive). Each call
// feeds one unit and hands every picture ready at that moment to the
// caller's callback as NV12 in the decoder's buffer, with the decoder's
// strides (1920 x 1088 for a 1080-line stream), valid only during the call.
#pragma once
#include <cstdint>

// data, size (hor_stride x ver_stride x 3/2), fourcc "NV12", horizontal
// stride, vertical stride. The result is ignored.
typedef int (*rkmpp_decoder_callback_t)(char* data, int size, int fourcc, int width, int height);
// The same with the picture's stamp.
typedef int (*rkmpp_decoder_callback_with_pts_t)(char* data, int size, int fourcc, int width, int height,
                                                 int64_t stamp);

// A picture with what a display needs to show it where it was decoded: its
// memory's descriptor (-1 when it has none) and its buffer, which the callee
// may keep past the call with rkmpp_decoder_picture_hold and must then give
// back with rkmpp_decoder_picture_release (from any thread).
struct RkmppPicture {
  char* data;
  int fd;
  int width, height;  // the picture
  int hor_stride, ver_stride;
  void* buffer;
};
typedef int (*rkmpp_decoder_picture_callback_t)(const RkmppPicture* picture);
void rkmpp_decoder_picture_hold(void* buffer);
void rkmpp_decoder_picture_release(void* buffer);

// Coding types: 7 H.264, 0x1000004 H.265, 8 MJPEG. The first free instance's
// index, or -1 (both in use, or the decoder could not be created).
int rkmpp_decoder_api_init(int width, int height, int coding);
// 0, or -1 for an index other than 0 and 1, an instance not running,
// missing data or a length of 0. Decoder errors are logged, not reported.
int rkmpp_decoder_api_process(int index, char* data, unsigned int length, char* out_buffer, int* out_size,
                              int* out_fourcc, rkmpp_decoder_callback_t callback);
int rkmpp_decoder_api_process_with_pts(int index, char* data, unsigned int length, char* out_buffer, int* out_size,
                                       int* out_fourcc, long stamp, rkmpp_decoder_callback_with_pts_t callback);
int rkmpp_decoder_api_process_pictures(int index, char* data, unsigned int length,
                                       rkmpp_decoder_picture_callback_t callback);
// Stops a running instance: later calls are refused at once, calls still
// inside (waiting for a frame, in a callback) are waited for, then the
// decoder is torn down. Other indexes and stopped instances are ignored.
void rkmpp_decoder_api_uninit(int index);
// The configured width and height (fps is not known: 0).
void rkmpp_decoder_get_width_height_fps(int index, int* width, int* height, float* fps);
// Decodes the local file "geth264.h264" through a 1920 x 1080 instance.
int rkmpp_decoder_test_main(void);
