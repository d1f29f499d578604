// Entry points of the audio engine that the engine API and its start-up
// call. Until the audio modules land, audio.cpp holds a weak stand-in for
// each with the module's idle result.
#pragma once

// The whole audio engine; init's result is not used.
int kovavesk_audio_ctrl_init_all(void);
void kovavesk_audio_ctrl_uninit_all(void);

// Audio-file player. play_start reads the path while it opens the file:
// -1 for NULL, else 1 after stopping a playing file and starting the new one.
int audio_file_ctrl_play_start(char* path);
int audio_file_ctrl_play_stop(void);
void audio_file_ctrl_play_pause(bool pause);
bool audio_file_ctrl_play_is_pause(void);
void audio_file_ctrl_set_play_pos(int seconds);
int audio_file_ctrl_get_cur_play_pos(void);          // -1 without a player
int kovavesk_audio_file_set_play_volume(int index);  // 0-37; the current index
int kovavesk_audio_file_get_play_volume(void);

// USB speaker and microphones, USB2 mode of the USB Audio Class gadget.
void kovavesk_usb_audio_playback_enable(bool on);
bool kovavesk_usb_audio_playback_is_enable(void);
void kovavesk_usb_audio_record_enable(bool on);
bool kovavesk_usb_audio_record_is_enable(void);
int kovavesk_usb_audio_record_set_volume(int index);  // microphone slot 0; its current index
int kovavesk_usb_audio_record_get_play_volume(void);
const char* usb_audio_record_get_usbid(int slot);  // "vendor:product", empty while closed
void usb2_set(bool on);
