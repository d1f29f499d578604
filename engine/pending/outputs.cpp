// Weak stand-ins for NDI and the USB video gadget: no source is found and
// nothing is sent. The real definitions win at link time when their modules
// land.
#include "outputs.h"

KV_PENDING int uvc_gadget_ctrl_init(void) { return 0; }
KV_PENDING int uvc_gadget_ctrl_uninit(void) { return 0; }
KV_PENDING int uvc_gethv(void) { return 0; }
KV_PENDING void uvc_sethv(int) {}
KV_PENDING void uvc_setframe(uint32_t) {}

KV_PENDING unsigned mykova_vesk_ndi_find_source(_ndi_sources_t**, unsigned*, unsigned) { return 0; }
KV_PENDING int ndi_find_source(unsigned, unsigned) { return 0; }
KV_PENDING int kovavesk_ndi_rx_ctrl_connect_source(char*) { return 0; }
KV_PENDING void kovavesk_ndi_rx_ctrl_disconnect_source(void) {}
KV_PENDING int ndi_hx_tx_ctrl_init(const char*, unsigned short, unsigned short, float, int, int, unsigned, unsigned) {
  return -1;
}
KV_PENDING void ndi_hx_tx_ctrl_uninit(void) {}
KV_PENDING bool ndi_hx_tx_ctrl_is_enable(void) { return false; }

KV_PENDING void ndi_hx_tx_ctrl_push_audio_data(const uint8_t*, uint32_t) {}
