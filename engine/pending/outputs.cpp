// Weak stand-ins for the USB video gadget: nothing is sent. The real
// definitions win at link time when its module lands.
#include "outputs.h"

KV_PENDING int uvc_gadget_ctrl_init(void) { return 0; }
KV_PENDING int uvc_gadget_ctrl_uninit(void) { return 0; }
KV_PENDING int uvc_gethv(void) { return 0; }
KV_PENDING void uvc_sethv(int) {}
KV_PENDING void uvc_setframe(uint32_t) {}

