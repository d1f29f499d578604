// Entry points of the USB video gadget that the engine API, its start-up and
// the video modules call. Until its module lands, outputs.cpp holds a weak
// stand-in for each with the module's idle result.
#pragma once
#include <cstdint>

// USB video gadget: init and uninit return 0.
int uvc_gadget_ctrl_init(void);
int uvc_gadget_ctrl_uninit(void);
int uvc_gethv(void);
void uvc_sethv(int value);
// Stores the programme's output-format code (the out_format.sav code).
void uvc_setframe(uint32_t code);

// USB video gadget as the programme module sees it: whether a host is
// attached; what it committed (width, height, rate, fourcc; zeros until it
// has; each pointer may be NULL); an encoded unit for the host (copied only
// while it streams at that size); and the raw-frame ring: start reserves a
// slot (its buffer, also through *out; NULL when full, busy or an argument
// is not positive) and end commits it.
bool uvc_gadget_ctrl_is_plugin(void);
void uvc_gadget_ctrl_get_video_width_height_fps_format(int* width, int* height, int* fps, uint32_t* fourcc);
void uvc_gadget_ctrl_copy_to_uvc_buffer(unsigned char* data, int width, int height, int length, uint32_t fourcc);
unsigned char* uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(unsigned char** out, int size, int width,
                                                                    int height, uint32_t fourcc);
void uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end(void);
