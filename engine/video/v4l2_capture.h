// The generic V4L2 capture object: opens a capture node, sets one format and
// rate, maps three kernel buffers, streams, and runs one capture thread
// ("uvc_capture") that hands every filled buffer, in place, to its owner's
// frame callback. It never restarts itself: when its thread ends on an error
// it says why in errorno and the owner's supervisor tears it down and starts
// it again. Results: 1 success, 0 a failed step, -1 no object or refused.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

constexpr int kVideoDevMaxFormats = 150;
constexpr int kVideoDevKindUsbCamera = 3;  // select waits 2 s longer

// One capture format, passed by value to frame callbacks.
struct _Zarkeno_Video_Format_Enum {
  uint32_t fourcc;
  uint32_t width;
  uint32_t height;
  float fps;  // fractional rates (59.94) as they are
};

// One capture device as its probe found it; entry 0 of formats is the one the
// HDMI-derived captures use.
struct _Zarkeno_Video_Dev_Msg {
  int32_t index;
  char node[16];
  uint8_t signal;  // 1: usable (a signal in a usable format; a camera found)
  int32_t format_count;
  int32_t kind;  // 3 a USB camera, 0 the HDMI-derived devices
  _Zarkeno_Video_Format_Enum formats[kVideoDevMaxFormats];
  char card_name[32];
};

// One mapped kernel buffer.
struct _v4l2_mapped_buffer {
  void* start;
  uint32_t length;
};

using video_frame_callback = int (*)(void* data, int length, _Zarkeno_Video_Format_Enum format);

// Why the capture thread ended.
enum : uint32_t { kCaptureErrNone = 0, kCaptureErrTimeout = 1, kCaptureErrSelect = 2, kCaptureErrBuffer = 3 };

// One capture device object. The owner fills it (fd -1, capture on, not
// paused, no key-frame wait, the device record, the selected format, the
// callback, the core) before uvc_video_init. A selected format of size 0
// takes the size and rate the node delivers as it stands; format then holds
// them. capture_on, paused and
// wait_key_frame may be written by any thread at any time; the supervisor
// reads running and errorno while the capture thread runs.
struct _InputVideoDevStruct {
  int32_t fd = -1;
  _Zarkeno_Video_Dev_Msg dev{};
  _Zarkeno_Video_Format_Enum format{};  // what is asked of the driver
  uint32_t buf_type = 0;                // 1 single-plane, 9 multi-plane capture
  _v4l2_mapped_buffer* v4lBuf = nullptr;
  uint32_t buffer_count = 0;  // entries of v4lBuf
  std::atomic<uint8_t> capture_on{1};
  std::atomic<uint8_t> paused{0};
  int32_t frame_count = 0;
  std::atomic<uint8_t> running{0};
  std::atomic<uint8_t> wait_key_frame{0};
  video_frame_callback callback = nullptr;
  std::atomic<uint32_t> errorno{0};
  uint32_t rate_tick = 0;
  pthread_t thread{};
  int32_t cpu_core = -1;
};

// Makes a module's capture object ready for its supervisor: no device open,
// capture on, not paused, no key-frame wait, pinned to `cpu_core`, frames to
// `callback`.
void input_video_dev_prepare(_InputVideoDevStruct* dev, int32_t cpu_core, video_frame_callback callback);

int uvc_video_init(_InputVideoDevStruct* dev);
void uvc_video_uninit(_InputVideoDevStruct* dev);
int uvc_video_is_running(_InputVideoDevStruct* dev);

int open_input_video_dev(_InputVideoDevStruct* dev);
int init_input_video_dev(_InputVideoDevStruct* dev);
int start_capture_input_video_dev(_InputVideoDevStruct* dev);
int stop_capture_input_video_dev(_InputVideoDevStruct* dev);
int pause_capture_input_video_dev(_InputVideoDevStruct* dev, bool pause);
int get_capture_status_input_video_dev(_InputVideoDevStruct* dev);
int get_pause_status_input_video_dev(_InputVideoDevStruct* dev);
int read_frame_input_video_dev(_InputVideoDevStruct* dev);
int uninit_input_video_dev(_InputVideoDevStruct* dev);
int close_input_video_dev(_InputVideoDevStruct* dev);

// The capture thread's body (argument: the object).
void* uvc_loop_capture_video(void* arg);

// Whether a buffer may end the wait for a key frame: it starts with the
// 4-byte start code and an SPS, PPS or IDR NAL unit. Shorter buffers never do.
bool h264_buffer_starts_key_frame(const uint8_t* data, uint32_t length);
