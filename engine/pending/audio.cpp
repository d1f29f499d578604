// Weak stand-ins for the audio engine: nothing plays or captures, volumes and
// switches read as at load. The real definitions win at link time when the
// audio modules land.
#include "audio.h"

KV_PENDING int kovavesk_audio_ctrl_init_all(void) { return 0; }
KV_PENDING void kovavesk_audio_ctrl_uninit_all(void) {}

KV_PENDING int audio_file_ctrl_play_start(char*) { return -1; }
KV_PENDING int audio_file_ctrl_play_stop(void) { return 0; }
KV_PENDING void audio_file_ctrl_play_pause(bool) {}
KV_PENDING bool audio_file_ctrl_play_is_pause(void) { return false; }
KV_PENDING void audio_file_ctrl_set_play_pos(int) {}
KV_PENDING int audio_file_ctrl_get_cur_play_pos(void) { return -1; }
KV_PENDING int kovavesk_audio_file_set_play_volume(int) { return 24; }
KV_PENDING int kovavesk_audio_file_get_play_volume(void) { return 24; }

KV_PENDING void kovavesk_usb_audio_playback_enable(bool) {}
KV_PENDING bool kovavesk_usb_audio_playback_is_enable(void) { return false; }
KV_PENDING void kovavesk_usb_audio_record_enable(bool) {}
KV_PENDING bool kovavesk_usb_audio_record_is_enable(void) { return false; }
KV_PENDING int kovavesk_usb_audio_record_set_volume(int) { return 0; }
KV_PENDING int kovavesk_usb_audio_record_get_play_volume(void) { return 0; }
KV_PENDING const char* usb_audio_record_get_usbid(int) { return ""; }
KV_PENDING void usb2_set(bool) {}
