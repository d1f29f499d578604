// The HDMI output as the rest of the engine sees it: owns the display
// engine's record, starts it with the video modules, forwards every
// producer's push into the output ring, reports connection, size and pacing,
// and runs the one-shot link reset 30 s after start.
//
// A push returns the slot (0-119) or -1 while the output is not connected or
// has no slot. A reservation hands out the slot's NV12 buffer (1920 x 1080 x
// 3/2 bytes) through *out; exactly one push_image_end must follow a
// successful one. Producers push 1920 x 1080 pictures, scaling or cropping
// their source first.
#pragma once
#include <cstdint>

struct _DrmDisplayStruct;

int kovavesk_hdmitx_display_init(void);  // the link-reset thread's creation status (0)
void kovavesk_hdmitx_display_uninit(void);
// Writes 1920, 1080 and 60.0 once connected; nothing otherwise.
void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps);
int kovavesk_hdmitx_display_push_image(char* data, int size, int width, int height, int fourcc);
int kovavesk_hdmitx_display_push_image_with_dts(char* data, int size, int width, int height, int fourcc,
                                                uint64_t stamp);
int kovavesk_hdmitx_display_push_image_start(char** out, int size, int width, int height, int fourcc);
int kovavesk_hdmitx_display_push_image_start_with_dts(char** out, int size, int width, int height, int fourcc,
                                                      uint64_t stamp);
void kovavesk_hdmitx_display_push_image_end(void);
// A decoded NV12 picture shown where the decoder made it (its memory's
// descriptor, bytes and strides), without a copy; release(opaque) runs once
// it is off screen. -1: not taken, the caller keeps it.
int kovavesk_hdmitx_display_push_prime_with_dts(int prime_fd, const char* data, int width, int height, int hor_stride,
                                                int ver_stride, void (*release)(void*), void* opaque, uint64_t stamp);
void kovavesk_hdmitx_display_set_pause_display(bool pause);
bool kovavesk_hdmitx_display_get_pause_display(void);
void kovavesk_hdmitx_display_reinit_params(void);  // empties the ring, 100 ms, resumes
void kovavesk_hdmitx_display_clear_drm_buf_fifo(void);
int kovavesk_hdmitx_display_get_fifo_buf_total(void);
unsigned int kovavesk_hdmitx_display_get_input_frame_total(void);
void kovavesk_hdmitx_display_set_input_fps(double fps);
void kovavesk_hdmitx_display_enable_wait_according_input(bool on);
bool kovavesk_hdmitx_display_is_enable_wait_according_input(void);
int kovavesk_hdmitx_display_custom_image(unsigned char* data, int size, int height, int width);  // 1 or -1
int kovavesk_hdmitx_display_show_pre_img(void);                                                  // 1 or -1
bool kovavesk_hdmitx_display_is_connected(void);
// Whether the DRM connector of the HDMI output reports connected.
bool kovavesk_hdmitx_is_connect(void);

// The link reset: 30 s after start "off", 5 s later "on" to the connector's status.
void kovavesk_hdmitx_reset_interface_4_fpga(void);
// The engine's record, for tests and benchmarks.
_DrmDisplayStruct* kovavesk_hdmitx_display_record(void);
