// The HDMI output display engine: opens the DRM card, picks the output mode,
// owns the ring of 120 NV12 frame buffers every local source writes into, and
// runs the display thread (the ring's only reader), which shows one frame at a
// time on a plane, optionally paced to the source's frame rate, and waits for
// the next commit when it finds nothing to show. A hot-plug thread opens the
// card and sets everything up once the connector has modes.
//
// Ring: a slot is count mod 120 of 64-bit counts; at most 119 frames wait, so
// the slot on screen is never written while shown. One push (or one open
// reservation) and one pop may run at once, each side guarded by a busy flag;
// a second push fails at once. Pictures larger than 1920 x 1080 or than a
// slot's bytes are refused.
#pragma once
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine_thread.h"
#include "systick.h"

constexpr int kDrmRingSlots = 120;
constexpr uint32_t kDrmSlotWidth = 1920, kDrmSlotHeight = 1080;

struct DrmDisplayBuffer {
  uint32_t width = 0, height = 0;  // buffer geometry
  uint32_t pitch = 0, handle = 0;
  uint32_t size = 0;  // bytes after creation; each push stores the frame's byte count
  uint8_t* map = nullptr;
  uint32_t map_size = 0;
  uint32_t fb_id = 0;
  uint32_t frame_width = 0, frame_height = 0;  // the picture last written: the plane's source
  uint32_t fourcc = 0;
  uint64_t dts = 0;  // presentation stamp, 0 when the producer gave none
  // A picture scanned out where its producer made it (a decoder's buffer),
  // shown instead of this slot's own buffer; held until another is on screen.
  uint32_t import_fb = 0, import_handle = 0;
  const uint8_t* import_map = nullptr;         // its bytes, for the still picture
  uint32_t import_pitch = 0, import_rows = 0;  // its strides: chroma follows import_rows rows
  void (*import_release)(void*) = nullptr;
  void* import_opaque = nullptr;
};

struct _DrmDisplayStruct {
  int fd = -1;
  char dev_path[1024] = {0};
  uint32_t display_mode = 0;  // 0 plane mode, 1 page-flip mode
  uint32_t conn_id = 0, enc_id = 0, crtc_id = 0;
  uint32_t plane_id[4] = {0, 0, 0, 0};
  int32_t fmtIndex = 1;
  std::atomic<uint8_t> connected{0};
  uint8_t realFmtIndex = 0;
  std::atomic<uint8_t> running{0};
  std::atomic<uint8_t> paused{0};
  uint64_t second_window_us = 0;  // monotonic
  std::atomic<int64_t> write_count{0}, read_count{0};
  int64_t last_popped = kDrmRingSlots;
  std::atomic<uint8_t> push_busy{0}, pop_busy{0};
  DrmDisplayBuffer ring[kDrmRingSlots];
  DrmDisplayBuffer still;
  drmModeModeInfo mode{};  // the connector mode in use
  drmEventContext event_context{};
  int flip_slot = -1;
  uint32_t pixel_format = 0;
  EngineThread display_thread, hotplug_thread;
  std::atomic<bool> hotplug_run{false};
  std::atomic<uint32_t> last_shown{0};
  std::atomic<uint32_t> paced_count{0};
  uint64_t pacing_start_us = 0;  // monotonic
  std::atomic<uint8_t> wait_according_input{0};
  std::atomic<double> input_fps{60.0};
  std::atomic<uint32_t> last_display_tick{0};
  uint32_t frames_this_second = 0;
  uint8_t assume_present = 0;
  std::mutex ring_mutex;
  // Raised by every ring reset and pause change: a display step that let go of
  // the ring lock to wait for its frame's time gives the frame up when it moved.
  std::atomic<uint64_t> ring_epoch{0};
  std::mutex import_mutex;  // the import fields of every slot and screen_import
  int screen_import = -1;   // the slot whose imported picture is on screen
  SysWake frame_wake;       // a commit, a reset, a pause change or the release: the display thread looks again
  SysWake hotplug_wake;     // the release: the hot-plug thread ends its wait
};

// Set-up and state.
void drmdisplay_initDev(_DrmDisplayStruct* display);
void drmdisplay_uninitDev(_DrmDisplayStruct* display);
int drmdisplay_initDevRes(_DrmDisplayStruct* display);  // 1 or -1
void drmdisplay_uninitDevRes(_DrmDisplayStruct* display);
bool drmdisplay_is_connected(_DrmDisplayStruct* display);
int drmdisplay_find_mode_index(drmModeConnector* connector, int width, int height, int refresh);
bool drmdisplay_findDrmDevice(_DrmDisplayStruct* display);
void drmdisplay_drm_buf_set_pause_display(_DrmDisplayStruct* display, bool pause);
bool drmdisplay_drm_buf_get_pause_display(_DrmDisplayStruct* display);
void drmdisplay_drm_buf_reinit_params(_DrmDisplayStruct* display);
void drmdisplay_drm_buf_set_input_fps(_DrmDisplayStruct* display, double fps);
uint32_t drmdisplay_drm_buf_get_input_frame_total(_DrmDisplayStruct* display);
void drmdisplay_drm_enable_wait_according_input(_DrmDisplayStruct* display, bool on);
bool drmdisplay_drm_is_enable_wait_according_input(_DrmDisplayStruct* display);
int drmdisplay_get_show_width(_DrmDisplayStruct* display);
int drmdisplay_get_show_height(_DrmDisplayStruct* display);

// Producers: the slot (0-119) or -1.
int drmdisplay_drm_buf_fifo_push(_DrmDisplayStruct* display, char* data, int size, int width, int height, int fourcc);
int drmdisplay_drm_buf_fifo_push_with_dts(_DrmDisplayStruct* display, char* data, int size, int width, int height,
                                          int fourcc, uint64_t dts);
int drmdisplay_drm_buf_fifo_push_start(_DrmDisplayStruct* display, char** out, int size, int width, int height,
                                       int fourcc);
int drmdisplay_drm_buf_fifo_push_start_with_dts(_DrmDisplayStruct* display, char** out, int size, int width, int height,
                                                int fourcc, uint64_t dts);
void drmdisplay_drm_buf_fifo_push_end(_DrmDisplayStruct* display);
// An NV12 picture shown where it is, without a copy: the buffer behind
// prime_fd (map its bytes) with its own strides, cropped to width x height by
// the plane. On success release(opaque) runs once the picture is off screen
// (or the ring lets it go); on -1 the caller keeps it.
int drmdisplay_drm_buf_fifo_push_prime(_DrmDisplayStruct* display, int prime_fd, const uint8_t* map, int width,
                                       int height, int hor_stride, int ver_stride, void (*release)(void*), void* opaque,
                                       uint64_t dts);

// Consumer (the display thread).
int drmdisplay_drm_buf_fifo_pop_start(_DrmDisplayStruct* display);
void drmdisplay_drm_buf_fifo_pop_end(_DrmDisplayStruct* display);
int drmdisplay_drm_buf_fifo_total(_DrmDisplayStruct* display);
int drmdisplay_drm_buf_fifo_init(_DrmDisplayStruct* display);
int drmdisplay_drm_buf_fifo_uninit(_DrmDisplayStruct* display);
// One display step in plane mode.
void drmdisplay_updateImage(_DrmDisplayStruct* display);

// Still pictures (plane mode): 1 shown, -1 refused.
int drmdisplay_drm_buf_show_pre_img(_DrmDisplayStruct* display);
int drmdisplay_drm_buf_show_custom(_DrmDisplayStruct* display, unsigned char* data, int size, int height, int width);
