// The webcam's encoder bridge: turns each supplied picture into what the host
// committed (YUYV as it is, H.264 from the first parameter set or IDR
// picture on, MJPEG encoded from the staging dma-buf with the frame counter
// in an APP2 segment) and stores it in the first node's picture buffers.
#pragma once
#include <mpp/mpp_api.h>

#include <cstdint>

struct MpiEncTestCmd {
  int type;  // codec library coding type (8: MJPEG)
  int width, height;
  int format;  // input format (0: NV12)
};

struct MpiEncTestData {
  MppCtx ctx;
  MppApi* mpi;
  int width, height, hor_stride, ver_stride;
  int fmt;
  int type;
  MppPacket packet;
  void* out_data;
  size_t out_len;
};

struct uvc_encode {
  int width, height;
  uint32_t fcc;
  int video_id;
  MpiEncTestCmd cmd;
  MpiEncTestData* ctx;
  void* extra_data;
  uint32_t extra_size;
};

// Opens the bridge for a stream (at stream start); a failed MJPEG open leaves
// it closed, so pictures are refused until the next stream start.
int uvc_control_init(int width, int height, uint32_t fcc);
void uvc_control_exit(void);
// Hands one picture to the bridge (serialised with open and close).
void uvc_read_camera_buffer(void* data, int fd, uint32_t length, void* extra, uint32_t extra_len);

int uvc_encode_init(uvc_encode* e, int width, int height, uint32_t fcc);
void uvc_encode_exit(uvc_encode* e);
bool uvc_encode_process(uvc_encode* e, void* data, int fd, uint32_t length);

int mpi_enc_cmd_config(MpiEncTestCmd* cmd, int width, int height, uint32_t fcc);
int mpi_enc_test_init(MpiEncTestCmd* cmd, MpiEncTestData** out);
int mpi_enc_test_run(MpiEncTestData* p, int fd, size_t length);
int mpi_enc_test_deinit(MpiEncTestData** p);

using uvc_open_camera_cb = void (*)(int width, int height);
using uvc_close_camera_cb = void (*)(void);
void register_uvc_open_camera(uvc_open_camera_cb cb);
void register_uvc_close_camera(uvc_close_camera_cb cb);

// Successful hand-overs since load (never reset); for tests and logs.
uint32_t uvc_encode_handover_count(void);
// Times the bridge was opened since load (reopens included).
uint32_t uvc_encode_open_count(void);
// MJPEG encoder contexts open now (0 whenever no MJPEG stream runs).
int uvc_encode_live_contexts(void);
