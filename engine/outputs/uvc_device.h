// The record a node thread keeps for its open gadget node: descriptor,
// streaming flags, the class-request state and the V4L2 buffers it mapped.
#pragma once
#include <linux/videodev2.h>

#include <cstdint>

#include "uvc_requests.h"

struct uvc_mapped_buffer {
  v4l2_buffer buf;
  void* start;
  uint32_t length;
};

struct uvc_device {
  int id;
  int fd;
  bool is_streaming;
  bool first_buffer_queued;
  UvcNodeState req;  // probe, commit, controls, current format, transfer settings
  uint32_t nbufs;    // V4L2 buffers to request
  uvc_mapped_buffer* mem;
  uint32_t mem_count;
};
