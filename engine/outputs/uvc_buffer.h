// A node's picture buffers: three buffers of width x height x 2 bytes that
// carry encoded pictures from the supplying thread (free -> ready) to the
// node thread, which copies the newest into each V4L2 buffer it sends and
// holds that one until the next arrives.
#pragma once
#include <linux/videodev2.h>
#include <pthread.h>

#include <cstdint>
#include <deque>

struct uvc_device;

constexpr int UVC_BUFFER_NUM = 3;

struct uvc_buffer {
  unsigned char* data;
  uint32_t used;
  uint32_t capacity;
  uint32_t width, height;
  int id;
};

struct uvc_buffer_list {
  std::deque<uvc_buffer*> items;
  pthread_mutex_t mutex;
};

struct video_uvc {
  uvc_buffer_list free_list;
  uvc_buffer_list ready_list;
};

int uvc_buffer_init(int id);
void uvc_buffer_deinit(int id);
// True when the node's buffer mutex is free at this instant, its lists exist
// and a buffer is free.
bool uvc_buffer_write_enable(int id);
// Stores one picture in a free buffer and makes it ready; MJPEG pictures get
// the extra data in APP2 segments after their first marker segment.
void uvc_buffer_write(uint16_t header, const void* extra, uint32_t extra_len, const void* data, uint32_t length,
                      uint32_t fourcc, int id);

// Bytes an MJPEG picture of length bytes takes with extra_len bytes of extra
// data in APP2 segments; 0 when the picture has no first marker segment.
uint64_t uvc_mjpeg_with_extra_bytes(const unsigned char* jpeg, uint32_t length, uint32_t extra_len);
// Writes that picture to out (which holds uvc_mjpeg_with_extra_bytes bytes);
// the bytes written.
uint32_t uvc_mjpeg_insert_extra(unsigned char* out, const unsigned char* jpeg, uint32_t length, const void* extra,
                                uint32_t extra_len);

// Waits at most wait_ms for a picture to send: true when one is ready, or
// when the node has no picture buffers or is stopping (the fill step then
// knows what to send).
bool uvc_user_picture_ready(int id, uint32_t wait_ms);
// Fills one V4L2 buffer the node handed back with the next picture, waiting
// for one while the node runs.
void uvc_user_fill_buffer(uvc_device* dev, v4l2_buffer* buf, int id);
