// The webcam's control layer: starts and stops the gadget stack, follows the
// host's plug state on the gadget driver's netlink channel, rebuilds the
// device layer after every unplug, and carries pictures to the encoder
// bridge: raw ones through a three-slot frame FIFO and the drain thread into
// the dma-buf staging buffer, H.264 units straight into it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/video_buf_fifo.h"

// The engine's calls. Init starts the plug and control threads; uninit tears
// the device layer down and ends them; both return 0.
int uvc_gadget_ctrl_init(void);
int uvc_gadget_ctrl_uninit(void);
// A setting value kept for the engine API (1 at load); unused here.
int uvc_gethv(void);
void uvc_sethv(int value);
// Stores the programme's output-format code (the out_format.sav code).
void uvc_setframe(uint32_t code);

// Whether a host is attached; what it committed (width, height, rate,
// fourcc; zeros while no stream runs; each pointer may be NULL); an encoded
// H.264 unit for the host (handed on only at the committed size, dropped
// while the device layer is being torn down; a teardown waits for the one
// being copied); and the raw-frame FIFO: start reserves a slot and returns
// its data area (NULL when refused: no device layer, the webcam stopping,
// full, busy or an argument not positive; also through *out), end commits
// it. A stop waits for a reservation to be ended before the slots are freed.
bool uvc_gadget_ctrl_is_plugin(void);
void uvc_gadget_ctrl_get_video_width_height_fps_format(int* width, int* height, int* fps, uint32_t* fourcc);
void uvc_gadget_ctrl_copy_to_uvc_buffer(unsigned char* data, int width, int height, int length, uint32_t fourcc);
unsigned char* uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(unsigned char** out, int size, int width, int height,
                                                                   uint32_t fourcc);
void uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end(void);

constexpr int UVC_FRAME_FIFO_SLOTS = 3;
constexpr uint32_t UVC_FRAME_FIFO_SLOT_BYTES = 1920 * 1080 * 2;
constexpr uint32_t UVC_STAGING_BYTES = 0x3FC000;

// Three slots on the shared frame-ring discipline; the data areas are
// allocated at init and freed at uninit.
struct uvc_frame_fifo {
  _video_buf_fifo_v3 ring;
};

int video_buf_fifo_init(uvc_frame_fifo* fifo);
int video_buf_fifo_uninit(uvc_frame_fifo* fifo);
int video_buf_fifo_push(uvc_frame_fifo* fifo, const unsigned char* data, int length, int width, int height,
                        uint32_t fourcc);
unsigned char* video_buf_fifo_push_start(uvc_frame_fifo* fifo, int length, int width, int height, uint32_t fourcc);
void video_buf_fifo_push_end(uvc_frame_fifo* fifo);
_video_buf_fifo_v3_slot* video_buf_fifo_get_cur_buf(uvc_frame_fifo* fifo);
int video_buf_fifo_pop_start(uvc_frame_fifo* fifo);
void video_buf_fifo_pop_end(uvc_frame_fifo* fifo);

// Staging buffer on DRM dumb buffers (the display interface's port).
int drm_open(void);
int drm_alloc(int fd, size_t size, size_t alignment, uint32_t* handle, uint32_t flags);
int drm_handle_to_fd(int fd, uint32_t handle, int* out_fd, uint32_t flags);
void* drm_map_buffer(int fd, uint32_t handle, size_t size);
void drm_unmap_buffer(void* address, size_t size);
void drm_free(int fd, uint32_t handle);
void drm_close(int fd);

// Copying variant of the raw path: 0 when no stream runs, 1 for a size that
// differs from the committed one, else the slot or -1 (full or busy).
int uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo(unsigned char* data, int length, int width, int height, int fourcc);
int uvc_getframe(void);

// The second plug detector (uevents of the USB gadget's state).
void uvc_gadget_detect_thread_process_init(void);
void uvc_gadget_detect_thread_process_uninit(void);
bool uvc_gadget_video_dev_is_connect(void);

// Internal steps, also driven by tests.
int zark_uvc_ctrl_device_init(void);
void zark_uvc_ctrl_device_uninit(void);
void zark_uvc_ctrl_process_buffer_with_fifo(void);
// The frame counter (pictures handed to the bridge since the last rebuild).
uint32_t zark_uvc_frame_counter(void);
// Device-layer rebuilds since load.
uint32_t zark_uvc_rebuild_count(void);
// Whether the plug thread still runs.
bool zark_uvc_plug_thread_running(void);
