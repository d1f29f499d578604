// A libswresample converter between two (channels, rate, ALSA sample format)
// settings, used by the USB microphones, the audio-file player and NDI
// receive. Formats are ALSA codes: U8 -> unsigned 8-bit; S16 and the other
// 8/16-bit codes -> signed 16-bit; S24_LE, S24_3LE and S32 -> signed 32-bit
// (24-bit samples are moved to the top bytes first); FLOAT -> float.
#pragma once
#include <cstdint>

struct _AudioResample_T;

// 1 with *handle set; 0 (handle null) when the settings or allocations fail.
int audioresample_init(_AudioResample_T** handle, uint8_t input_channels, uint32_t input_rate, int input_format,
                       uint8_t output_channels, uint32_t output_rate, int output_format);
// Converts every whole input frame given (input_bytes / input frame size).
// *output_bytes is the output's capacity on entry and the bytes written on
// return; what does not fit stays in the converter for the next call.
// 1 on success, 0 on failure.
int audioresample_resample(_AudioResample_T* handle, const uint8_t* input, int input_bytes, uint8_t* output,
                           int* output_bytes);
// Frees the converter and clears the handle; a null handle is ignored.
void audioresample_uninit(_AudioResample_T** handle);
