// USB sound cards as /proc/asound shows them: the stream description of card
// N ("cardN/stream0"), its PCM devices, and the parser of the description's
// alternate settings.
#pragma once
#include <string>

constexpr int kUsbAudioMaxCards = 8;  // cards 0-7 are looked at

// The whole "/proc/asound/card%d/stream0"; false when it cannot be read.
bool usb_audio_read_stream0(int card, std::string* text);
// stream0 exists and holds "USB Audio", and device 0 of that direction exists.
bool usb_audio_card_has_stream(int card, bool capture);
// The ALSA code of a stream0 format name, -1 for a name not in the table.
int usb_audio_format_code(const std::string& name);

// Channel count, rate and format of the card's capture (or playback) stream:
// with several alternate settings the last but one. Values not found are left
// as they were; nothing changes when stream0 or the direction is missing.
void usb_audio_record_dev_get_params(int card, bool capture, int* channels, int* rate, int* format);
// The same on a stream0 text.
void usb_audio_parse_stream_params(const std::string& text, bool capture, int* channels, int* rate, int* format);
