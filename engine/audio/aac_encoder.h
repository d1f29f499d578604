// The programme's AAC encoder: a small wrapper over the faac calls that takes
// blocks of interleaved PCM and gives raw AAC-LC frames (no ADTS header).
#pragma once
#include <cstdint>

enum _AACEnc_Input_Format {
  AACENC_INPUT_16BIT = 1,
  AACENC_INPUT_24BIT = 2,  // 24-bit values in 32-bit words
  AACENC_INPUT_32BIT = 3,
  AACENC_INPUT_FLOAT = 4,
};

struct _AACEnc_T;

// Null for an input format outside 1-4, or when the encoder cannot be opened
// or configured (48000 bit/s per channel, raw AAC-LC frames).
_AACEnc_T* aacenc_init(int sample_rate, int channels, int input_format);
// Encodes every whole input block given (a block is one faac call's samples:
// 4096 bytes for 48 kHz stereo 16-bit) and returns the last result: the
// length of the frame written to output (the handle's own buffer when output
// is null), 0 while the encoder fills its look-ahead. A remainder shorter
// than a block is dropped. 0 for a null or unready handle, or input shorter
// than 11 bytes.
int aacenc_Process(_AACEnc_T* handle, const uint8_t* pcm, int bytes, uint8_t* output);
void aacenc_uninit(_AACEnc_T* handle);
// The largest frame the encoder can produce (0 for null): callers size their
// output with it.
int aacenc_getAACMaxDataBytes(_AACEnc_T* handle);
// Copies a stored 13-byte ADTS frame of silence (AAC-LC, 44100 Hz, mono); 13.
int aacenc_getEncSilentData(uint8_t* buffer);
