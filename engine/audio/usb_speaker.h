// USB speaker: while the path is enabled, the first USB sound card with a
// playback device is opened (48 kHz stereo S16_LE) and plays the programme
// sound from a 256 KiB FIFO, one 4096-byte block every 21.333 ms, silence
// when nothing comes. A second form for several speakers at once (the _v2
// operations) is built but nothing starts it.
#pragma once
#include <cstdint>

// The engine's operations.
int kovavesk_usb_audio_playback_init_all(void);  // enables the path; 1 when the detect thread runs
void kovavesk_usb_audio_playback_uninit_all(void);
void kovavesk_usb_audio_playback_enable(bool on);
bool kovavesk_usb_audio_playback_is_enable(void);
bool kovavesk_usb_audio_playback_dev_is_found(void);
void kovavesk_usb_audio_playback_put_pcm_data(const unsigned char* data, int n);
void kovavesk_usb_audio_playback_clear_pcm_data(void);
// A capture callback for the gadget (nothing installs it): the block goes on
// the speaker's FIFO; returns n.
int32_t kovavesk_audio_uac_record_to_usb_audio_play_card(unsigned char* data, int32_t n);

// Single speaker.
int usb_audio_playback_init_all(void);
void usb_audio_playback_uninit_all(void);
// Kept only while the play thread runs; what does not fit is dropped.
void usb_audio_playback_put_pcm_data(const unsigned char* data, int n);
void usb_audio_playback_clear_pcm_data(void);
void usb_audio_playback_enable(bool on);
bool usb_audio_playback_is_enable(void);
bool usb_audio_playback_dev_is_found(void);
// The lowest card 0-7 whose stream0 holds "USB Audio" and that has playback
// device 0, or -1.
int usb_audio_playback_find_card(void);
void usb_audio_dev_playback_detect_thread(void);
void usb_audio_play_process(void);

// Several speakers, one record each while its card is plugged.
int usb_audio_playback_init_all_v2(void);
void usb_audio_playback_uninit_all_v2(void);
void usb_audio_playback_put_pcm_data_v2(int card, const unsigned char* data, int n);
void usb_audio_playback_clear_pcm_data_v2(int card);
void usb_audio_playback_enable_v2(int card, bool on);
bool usb_audio_playback_is_enable_v2(int card);
void usb_audio_playback_clear_pcm_dev_info_queue(void);
