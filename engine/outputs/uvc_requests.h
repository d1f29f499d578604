// USB video class requests of one gadget node as pure functions of the setup
// packet (or data stage) and the node's request state: the answer the kernel
// sends, the controls the host stores and reads back, and probe/commit
// negotiation of the stream format. The node loop performs what a commit asks
// for (picture buffers, V4L2 format, bulk stream start).
#pragma once
#include <linux/usb/ch9.h>
#include <linux/usb/g_uvc.h>
#include <linux/usb/video.h>

#include <cstdint>

constexpr int UVC_MAX_INTERVALS = 8;
constexpr int UVC_ANSWER_MAX = 60;  // bytes of uvc_request_data.data

struct UvcFrameInfo {
  uint32_t width;  // 0 ends a format's frame list
  uint32_t height;
  uint32_t intervals[UVC_MAX_INTERVALS + 1];  // 100 ns units, 0 ends the list
};

struct UvcFormatInfo {
  uint32_t fourcc;
  const UvcFrameInfo* frames;
};

// The formats offered; the host's format and frame indexes are 1-based
// positions in this table.
constexpr int UVC_FORMAT_COUNT = 2;
extern const UvcFormatInfo uvc_formats[UVC_FORMAT_COUNT];

struct UvcControlValues {
  uint8_t pu[17][4];  // processing unit, by selector (2..10, 16)
  uint8_t ext1[32];
  uint8_t ext2[16];
  uint8_t ext3[60];
};

struct UvcNodeState {
  uvc_streaming_control probe;
  uvc_streaming_control commit;
  uint8_t error_code;    // 0 none, 6 invalid control, 7 invalid request
  uint8_t error_length;  // 1 once a control request was made
  uint8_t pending_cs;    // data stage for: 0 a control, 1 probe, 2 commit
  uint8_t control_cs;
  uint8_t control_entity;
  UvcControlValues controls;
  // Current format of the node.
  uint32_t fcc, width, height, imgsize, fps;
  // Transfer parameters.
  bool bulk;
  uint32_t max_packet, mult, burst;
  int streaming_intf;  // -1 until read
};

// What a commit data stage asks the node to do.
struct UvcCommit {
  bool requested;
  uint32_t fourcc, width, height, fps;
};

// Control defaults, format MJPG 1280x720, isochronous with 1024-byte packets,
// and probe and commit filled from the first frame of the first format.
void uvc_node_state_init(UvcNodeState* st, int streaming_intf);

// Fills a record from format f and frame i (negative positions count from the
// end); an out-of-range position leaves the record unchanged. Updates the
// node's width, height and image size for compressed formats.
void uvc_fill_streaming_control(UvcNodeState* st, uvc_streaming_control* ctrl, int f, int i);

// Answers one SETUP. The answer starts as a stall (negative length); it is
// never longer than UVC_ANSWER_MAX bytes.
void uvc_events_process_setup(UvcNodeState* st, const usb_ctrlrequest* req, uvc_request_data* answer);

// One data stage. A commit the node must carry out is reported in *commit
// (when the node has no picture buffers yet, process_flag false). 0, or -1
// when the data stage is refused.
int uvc_events_process_data(UvcNodeState* st, const uvc_request_data* data, bool process_flag, UvcCommit* commit);
