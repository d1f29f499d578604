// AAC encoder calls (faac style) on FFmpeg's native AAC-LC encoder: open with
// a rate and channel count, adjust the configuration, encode blocks of
// interleaved samples into raw AAC frames, close.
#pragma once
#include <cstdint>

typedef void* faacEncHandle;

// The configuration layout this layer hands out and accepts.
constexpr int FAAC_CFG_VERSION = 105;

// mpegVersion
constexpr unsigned MPEG4 = 0;
constexpr unsigned MPEG2 = 1;
// aacObjectType: only LOW (AAC-LC) is encoded.
constexpr unsigned MAIN = 1;
constexpr unsigned LOW = 2;
// inputFormat: how faacEncEncode reads its buffer.
constexpr unsigned FAAC_INPUT_NULL = 0;
constexpr unsigned FAAC_INPUT_16BIT = 1;  // int16_t samples
constexpr unsigned FAAC_INPUT_24BIT = 2;  // int32_t holding 24-bit values
constexpr unsigned FAAC_INPUT_32BIT = 3;  // int32_t, full scale
constexpr unsigned FAAC_INPUT_FLOAT = 4;  // float, full scale at +-32768
// shortctl: only normal long/short switching.
constexpr int SHORTCTL_NORMAL = 0;
// outputFormat: only raw frames.
constexpr unsigned FAAC_OUTPUT_RAW = 0;
constexpr unsigned FAAC_OUTPUT_ADTS = 1;

struct faacEncConfiguration {
  int version;
  unsigned int mpegVersion;
  unsigned int aacObjectType;
  unsigned int allowMidside;  // 0 off, otherwise chosen per frame
  unsigned int useLfe;
  unsigned int useTns;
  unsigned long bitRate;    // bits per second per channel
  unsigned int bandWidth;   // Hz; 0 lets the encoder choose
  unsigned long quantqual;  // quality when bitRate is 0
  unsigned int outputFormat;
  unsigned int inputFormat;
  int shortctl;
};
typedef faacEncConfiguration* faacEncConfigurationPtr;

// Null for a rate or channel count the encoder cannot take. *inputSamples is
// the number of samples (all channels) one faacEncEncode call takes; a frame
// is never longer than *maxOutputBytes.
faacEncHandle faacEncOpen(unsigned long sampleRate, unsigned int numChannels, unsigned long* inputSamples,
                          unsigned long* maxOutputBytes);
// The handle's configuration, which the caller may change and apply.
faacEncConfigurationPtr faacEncGetCurrentConfiguration(faacEncHandle handle);
// 1 applied; 0 refused (wrong version or a setting this encoder cannot honour).
int faacEncSetConfiguration(faacEncHandle handle, faacEncConfigurationPtr config);
// Encodes samplesInput samples (at most *inputSamples; 0 drains the encoder).
// Returns the bytes of the frame written to outputBuffer, 0 when the encoder
// holds the input back (its look-ahead) or has nothing left, -1 on failure or
// when the frame does not fit bufferSize.
int faacEncEncode(faacEncHandle handle, int32_t* inputBuffer, unsigned int samplesInput, unsigned char* outputBuffer,
                  unsigned int bufferSize);
int faacEncClose(faacEncHandle handle);
