// Weak stand-ins for the USB video gadget: nothing is sent. The real
// definitions win at link time when its module lands.
#include "outputs.h"

KV_PENDING int uvc_gadget_ctrl_init(void) { return 0; }
KV_PENDING int uvc_gadget_ctrl_uninit(void) { return 0; }
KV_PENDING int uvc_gethv(void) { return 0; }
KV_PENDING void uvc_sethv(int) {}
KV_PENDING void uvc_setframe(uint32_t) {}

KV_PENDING bool uvc_gadget_ctrl_is_plugin(void) { return false; }
KV_PENDING void uvc_gadget_ctrl_get_video_width_height_fps_format(int* width, int* height, int* fps,
                                                                   uint32_t* fourcc) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (fps) *fps = 0;
  if (fourcc) *fourcc = 0;
}
KV_PENDING void uvc_gadget_ctrl_copy_to_uvc_buffer(unsigned char*, int, int, int, uint32_t) {}
KV_PENDING unsigned char* uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(unsigned char** out, int, int, int,
                                                                               uint32_t) {
  if (out) *out = nullptr;
  return nullptr;
}
KV_PENDING void uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end(void) {}
