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
