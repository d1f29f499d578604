// Entry points of the USB video gadget that the engine API and its start-up
// call. Until its module lands, outputs.cpp holds a weak stand-in for each
// with the module's idle result.
#pragma once

// USB video gadget: init and uninit return 0.
int uvc_gadget_ctrl_init(void);
int uvc_gadget_ctrl_uninit(void);
int uvc_gethv(void);
void uvc_sethv(int value);

