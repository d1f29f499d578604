// Weak stand-ins for the recorder, NDI and the USB video gadget: nothing
// records, no disk is usable, no source is found and nothing is sent. The
// real definitions win at link time when their modules land.
#include "outputs.h"

KV_PENDING int uvc_gadget_ctrl_init(void) { return 0; }
KV_PENDING int uvc_gadget_ctrl_uninit(void) { return 0; }
KV_PENDING int uvc_gethv(void) { return 0; }
KV_PENDING void uvc_sethv(int) {}

KV_PENDING void* kovavesk_start_record_media_file(int, int, int, int, int) { return nullptr; }
KV_PENDING void kovavesk_stop_record_media_file(void) {}
KV_PENDING bool kovavesk_is_recording_media_file(void) { return false; }
KV_PENDING bool kovavesk_record_media_file_is_flv_or_mp4(void) { return false; }
KV_PENDING void kovavesk_record_media_file_set_record_flv_or_mp4(bool) {}

KV_PENDING bool kovavesk_udisk_is_exist_udisk(void) { return false; }
KV_PENDING const char* kovavesk_udisk_ctrl_get_mnt_path(void) { return nullptr; }
KV_PENDING bool kovavesk_udisk_is_no_enough_space(void) { return true; }
KV_PENDING bool kovavesk_udisk_is_read_only(void) { return true; }

KV_PENDING unsigned mykova_vesk_ndi_find_source(_ndi_sources_t**, unsigned*, unsigned) { return 0; }
KV_PENDING int ndi_find_source(unsigned, unsigned) { return 0; }
KV_PENDING int kovavesk_ndi_rx_ctrl_connect_source(char*) { return 0; }
KV_PENDING void kovavesk_ndi_rx_ctrl_disconnect_source(void) {}
KV_PENDING int ndi_hx_tx_ctrl_init(const char*, unsigned short, unsigned short, float, int, int, unsigned, unsigned) {
  return -1;
}
KV_PENDING void ndi_hx_tx_ctrl_uninit(void) {}
KV_PENDING bool ndi_hx_tx_ctrl_is_enable(void) { return false; }

KV_PENDING int kovavesk_record_media_file_packet_audio(const uint8_t*, uint32_t) { return 0; }
KV_PENDING void ndi_hx_tx_ctrl_push_audio_data(const uint8_t*, uint32_t) {}
