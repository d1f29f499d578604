// Entry points of the audio engine that the engine API and its start-up
// call. Until the audio modules land, audio.cpp holds a weak stand-in for
// each with the module's idle result.
#pragma once

// The whole audio engine; init's result is not used.
int kovavesk_audio_ctrl_init_all(void);
void kovavesk_audio_ctrl_uninit_all(void);

// USB speaker and microphones, USB2 mode of the USB Audio Class gadget.
void kovavesk_usb_audio_playback_enable(bool on);
bool kovavesk_usb_audio_playback_is_enable(void);
void kovavesk_usb_audio_record_enable(bool on);
bool kovavesk_usb_audio_record_is_enable(void);
int kovavesk_usb_audio_record_set_volume(int index);  // microphone slot 0; its current index
int kovavesk_usb_audio_record_get_play_volume(void);
const char* usb_audio_record_get_usbid(int slot);  // "vendor:product", empty while closed
void usb2_set(bool on);
