// The multiview module: the multiview capture's frame callback turns a few
// frames a second (at most one per 80 ms) into 24-bit RGB pictures for the
// operator screens, by split mode: 2 the whole multiview at 1920x1080, 1 the
// preset and programme windows (744x420) and five source thumbnails
// (364x204) cut out of it, 0 nothing; each into its own five-slot ring. It
// also writes the preview JPEG for the device's web server.
#pragma once
#include <cstdint>

#include "image_rect.h"
#include "v4l2_capture.h"

constexpr const char* kPreviewJpegFile = "/tmp/kova-quarn-web.jpg";
constexpr int kThumbnails = 5;

// Module init: working buffers, the multiview record, the eight rings, the
// capture object and its supervisor (the supervisor's start result).
int kovavesk_dvp_video_init(void);
void kovavesk_dvp_video_uninit(void);

int kovavesk_start_dvp_capture_vdieo(void);
int kovavesk_stop_dvp_capture_vdieo(void);

void kovavesk_qt_display_set_mode_crop_pvw_image(int mode);
int kovavesk_qt_display_get_mode_crop_pvw_image(void);
void kovavesk_dvp_video_enable_pvw_to_jpeg(bool on);
bool kovavesk_dvp_video_is_enable_pvw_to_jpeg(void);

// The crop rectangle an older interface stores; nothing reads it.
void kovavesk_set_dvp_interface_crop(_image_rect rect);

// Frame callback of the multiview capture object; always -1.
int kovavesk_dvp_video_frame_callback(void* data, int length, _Zarkeno_Video_Format_Enum format);

// Ring readers. Copy readers: the frame's bytes into buffer (which must hold
// the ring's bytes per frame), its size and fourcc into the out-pointers;
// the byte count, 0 (out-pointers untouched) when no frame waits. Zero-copy
// readers: a pointer into the slot, kept from the producer until the
// matching _end; the byte count, -1 when no frame waits. Thumbnail channels
// outside 0-4 give 0 (copy) and -1 (zero-copy).
int kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(char* buffer, int* width, int* height, int* fourcc);
int kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_start(char** data, int* width, int* height, int* fourcc);
void kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_end(void);
int kovavesk_pop_buf_from_fifo_pst_image_to_qt(char* buffer, int* width, int* height, int* fourcc);
int kovavesk_pop_buf_from_fifo_pst_image_to_qt_start(char** data, int* width, int* height, int* fourcc);
void kovavesk_pop_buf_from_fifo_pst_image_to_qt_end(void);
int kovavesk_pop_buf_from_fifo_pgm_image_to_qt(char* buffer, int* width, int* height, int* fourcc);
int kovavesk_pop_buf_from_fifo_pgm_image_to_qt_start(char** data, int* width, int* height, int* fourcc);
void kovavesk_pop_buf_from_fifo_pgm_image_to_qt_end(void);
int kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(int channel, char* buffer, int* width, int* height,
                                                           int* fourcc);
int kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_start(int channel, char** data, int* width, int* height,
                                                                 int* fourcc);
void kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_end(int channel);

// The first half of the module init, alone: working buffers (each only if
// not yet there), the eight rings emptied, the rate gate and the snapshot
// counter restarted. The second half starts the capture's supervisor.
void multiview_buffers_init(void);
void multiview_buffers_uninit(void);
