// USB microphones: a detect thread polls for USB sound cards with a capture
// device and opens up to two slots. Each slot captures in the card's own
// format, converts to 48 kHz stereo S16_LE, applies its volume and queues the
// sound; slot 0's delivery thread hands it on to channel 2 of the HDMI
// output's mixer, slot 1 is captured but silent. A playing media file turns
// microphone capture off until it is switched on again.
#pragma once
#include <cstdint>
#include <vector>

#include "alsa_pcm.h"

struct _AudioResample_T;

// An open microphone: the flag, then the capture endpoint.
struct _usb_audio_record_t {
  int32_t open = 0;
  _audio_dev_obj_t obj;
};

// The engine's operations.
void kovavesk_usb_audio_record_init_all(void);
// Stops the detect thread and closes both slots.
void kovavesk_usb_audio_record_uninit_all(void);
void kovavesk_usb_audio_record_enable(bool on);
bool kovavesk_usb_audio_record_is_enable(void);
// Slot 0's volume index: set only for 0-37; returns the index after the call.
int kovavesk_usb_audio_record_set_volume(int index);
int kovavesk_usb_audio_record_get_play_volume(void);
int kovavesk_usb_audio_record_dev_total(void);  // microphone cards found by the last scan
// The slot's "vendor:product" line with its line break; empty while closed.
const char* usb_audio_record_get_usbid(int slot);
// Slot 0's delivery: the block goes to HDMI-output channel 2 while that
// channel holds fewer than 12289 bytes. Returns n.
int32_t kovavesk_usb_audio_record_pcm_callback(unsigned char* data, int32_t n);

// Slots. dev_init: 1 when the slot opened on the card, else 0.
int usb_audio_record_dev_init(int slot, int card, pcm_data_callback_t deliver);
void usb_audio_record_dev_uninit(int slot);
// Opens the card's capture stream as its stream0 describes it; null when the
// description lacks a channel count, a rate or a format the path converts.
_usb_audio_record_t* usb_audio_record_init(int card, pcm_data_callback_t capture);
void usb_audio_record_uninit(_usb_audio_record_t* handle);
void usb_audio_record_set_volume(int slot, int index);
int usb_audio_record_get_volume(int slot);
void usb_audio_get_record_params(_usb_audio_record_t* handle, int* channels, int* rate, int* format);
int usb_audio_get_dev_errno(_usb_audio_record_t* handle);
// The scan: cards 0-7 with "USB Audio" in stream0 and capture device 0. The
// count of such cards; cards[0..1] keep a card's slot while it stays found.
// special, when given, receives a "Jieli Technology" card or -1.
int usb_audio_find_dev_v2(int* cards, int* special);

// One captured block of the card's format turned into 48 kHz stereo S16_LE:
// 3-byte samples are unpacked to 16 bits first; 32 kHz stereo and 48 kHz mono
// 16-bit take the hand-written converters, everything else the converter.
// Returns the bytes in out (0: dropped).
int usb_audio_record_convert_block(_AudioResample_T* converter, int channels, int rate, int format,
                                   const unsigned char* data, int n, std::vector<unsigned char>* out);
// Whether a card of these settings needs a converter, and the converter's
// input format (S16_LE for 3-byte formats, which are unpacked first).
bool usb_audio_record_needs_converter(int channels, int rate, int format);
int usb_audio_record_converter_input_format(int format);

// Diagnostics nothing calls.
bool usb_audio_find_dev(void);
bool usb_audio_record_dev_is_camera(int slot);

// Thread bodies.
void usb_audio_dev_record_detect_thread(void);
void usb_audio_record_deliver_process(int slot);
