// Weak stand-ins for the audio engine: nothing plays or captures, volumes and
// switches read as at load. The real definitions win at link time when the
// audio modules land.
#include "audio.h"

KV_PENDING int kovavesk_audio_ctrl_init_all(void) { return 0; }
KV_PENDING void kovavesk_audio_ctrl_uninit_all(void) {}

KV_PENDING void kovavesk_usb_audio_playback_enable(bool) {}
KV_PENDING bool kovavesk_usb_audio_playback_is_enable(void) { return false; }
KV_PENDING void kovavesk_usb_audio_record_enable(bool) {}
KV_PENDING bool kovavesk_usb_audio_record_is_enable(void) { return false; }
KV_PENDING int kovavesk_usb_audio_record_set_volume(int) { return 0; }
KV_PENDING int kovavesk_usb_audio_record_get_play_volume(void) { return 0; }
KV_PENDING const char* usb_audio_record_get_usbid(int) { return ""; }
KV_PENDING void usb2_set(bool) {}

KV_PENDING void kovavesk_hdmitx_audio_out_put_pcm_data(int, unsigned char*, int) {}
KV_PENDING bool kovavesk_hdmitx_audio_get_pause_display(void) { return false; }
KV_PENDING bool kovavesk_audio_file_is_playing(void) { return false; }
KV_PENDING int audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT, unsigned char*, int, int) { return 1; }
KV_PENDING int audioresample_init(_AudioResample_T** handle, uint8_t, uint32_t, int, uint8_t, uint32_t, int) {
  if (handle) *handle = nullptr;
  return 0;
}
KV_PENDING int audioresample_resample(_AudioResample_T*, const uint8_t*, int, uint8_t*, int* output_bytes) {
  if (output_bytes) *output_bytes = 0;
  return 0;
}
KV_PENDING void audioresample_uninit(_AudioResample_T** handle) {
  if (handle) *handle = nullptr;
}
