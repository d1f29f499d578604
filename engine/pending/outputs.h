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

