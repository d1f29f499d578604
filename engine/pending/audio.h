// Entry points of the audio engine that the engine API and its start-up
// call. Until the audio modules land, audio.cpp holds a weak stand-in for
// each with the module's idle result.
#pragma once
#include <cstdint>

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

// HDMI output sound: three 48 kHz stereo S16_LE inputs (0 audio files, 1 the
// media player or NDI, 2 the first microphone); a put keeps what fits and is
// dropped while the output is not playing or, on channels 1 and 2, while
// pause-display mode is on.
void kovavesk_hdmitx_audio_out_put_pcm_data(int channel, unsigned char* data, int length);
bool kovavesk_hdmitx_audio_get_pause_display(void);
bool kovavesk_audio_file_is_playing(void);

// Volume by index 0-37 of the gain table (24 is 0 dB), in place on signed
// 16-bit samples; returns 1.
enum AV_PCM_FORMAT { AV_PCM_FORMAT_S16LE = 0x3001 };
int audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT format, unsigned char* pcm, int length, int volume);

// Sample-format and rate converter between (channels, rate, ALSA format)
// settings: init gives 1 with *handle set, 0 on failure; resample converts
// every whole input frame, *output_bytes the capacity in and the bytes out.
struct _AudioResample_T;
int audioresample_init(_AudioResample_T** handle, uint8_t input_channels, uint32_t input_rate, int input_format,
                       uint8_t output_channels, uint32_t output_rate, int output_format);
int audioresample_resample(_AudioResample_T* handle, const uint8_t* input, int input_bytes, uint8_t* output,
                           int* output_bytes);
void audioresample_uninit(_AudioResample_T** handle);
