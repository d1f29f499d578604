/*
 * Turns blocks of PCM into AAC frames through one faac encoder per handle. Opening the encoder
 * yields the block and frame sizes, from which the handle's two buffers are made; a handle is
 * returned only once its configuration has been accepted. Processing then copies each whole block
 * into the handle's input buffer and encodes it from there. The handle is changed without a lock,
 * so callers must not process and release it at the same time.
 */
#include "aac_encoder.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "faac.h"

struct _AACEnc_T {
  faacEncHandle encoder = nullptr;
  int sample_rate = 0;
  int channels = 0;
  _AACEnc_Input_Format format = AACENC_INPUT_16BIT;
  int bits_per_sample = 0;
  int block_bytes = 0;
  unsigned long input_samples = 0;
  unsigned long max_frame_bytes = 0;
  std::vector<uint8_t> input;  // one block, aligned for the encoder's words
  std::vector<uint8_t> output;
  bool ready = false;
};

namespace {

int bitsPerSample(int format) {
  // Indexed by the format value, which starts at 1, so entry 0 is just a filler; the caller must
  // have checked the range.
  static const int bits[] = {0, 16, 24, 32, 16};
  return bits[format];
}

// What the encoder reads per sample: 16-bit words for 16-bit input, 32-bit
// words for the others (24-bit values sit in 32-bit words, floats are 4 bytes).
int wordBytes(int format) { return format == AACENC_INPUT_16BIT ? 2 : 4; }

}  // namespace

_AACEnc_T* aacenc_init(int sample_rate, int channels, int input_format) {
  if (input_format < AACENC_INPUT_16BIT || input_format > AACENC_INPUT_FLOAT || sample_rate <= 0 || channels <= 0)
    return nullptr;
  auto* h = new _AACEnc_T;
  h->sample_rate = sample_rate;
  h->channels = channels;
  h->format = _AACEnc_Input_Format(input_format);
  h->bits_per_sample = bitsPerSample(input_format);
  h->encoder =
      faacEncOpen(static_cast<unsigned long>(sample_rate), unsigned(channels), &h->input_samples, &h->max_frame_bytes);
  if (!h->encoder) {
    // faacEncOpen also fills input_samples and max_frame_bytes, so the buffers can be sized only
    // after it succeeds.
    printf("open aac encoder failed\n");
    delete h;
    return nullptr;
  }
  // Sized by the words the encoder reads, so a 24-bit or float block cannot
  // be read past its end.
  h->block_bytes = int(h->input_samples) * wordBytes(input_format);
  // input_samples counts all channels together: 2048 for stereo makes 4096 bytes with 16-bit
  // input, 8192 with the other formats.
  h->input.resize(size_t(h->block_bytes));
  h->output.resize(h->max_frame_bytes);
  faacEncConfigurationPtr config = faacEncGetCurrentConfiguration(h->encoder);
  // A library with another configuration version may lay the struct out differently, and the
  // writes below would then hit wrong fields.
  if (!config || config->version != FAAC_CFG_VERSION) {
    faacEncClose(h->encoder);
    delete h;
    return nullptr;
  }
  config->inputFormat = unsigned(input_format);
  config->aacObjectType = LOW;
  config->mpegVersion = MPEG4;
  config->bitRate = 48000;  // per channel
  config->bandWidth = 32000;
  config->allowMidside = 0;
  config->useLfe = 0;
  config->useTns = 0;
  config->quantqual = 100;
  config->shortctl = SHORTCTL_NORMAL;
  config->outputFormat = FAAC_OUTPUT_RAW;
  // faac reports failure here as 0, not as a negative value.
  if (!faacEncSetConfiguration(h->encoder, config)) {
    printf("open aac encoder failed\n");
    faacEncClose(h->encoder);
    delete h;
    return nullptr;
  }
  h->ready = true;
  printf("====wyl %s,%d,init aac encoder ok\n", __func__, __LINE__);
  return h;
}

int aacenc_Process(_AACEnc_T* handle, const uint8_t* pcm, int bytes, uint8_t* output) {
  if (!handle || !handle->ready || !handle->encoder || !pcm || bytes < 11) return 0;
  // A caller's buffer must hold max_frame_bytes, because that size is what the encoder is told.
  uint8_t* out = output ? output : handle->output.data();
  int result = 0;
  // With 4096-byte blocks, 10000 bytes give passes at 0 and 4096; the last 1808 bytes are not
  // encoded.
  for (int at = 0; at + handle->block_bytes <= bytes; at += handle->block_bytes) {
    memcpy(handle->input.data(), pcm + at, size_t(handle->block_bytes));
    result = faacEncEncode(handle->encoder, reinterpret_cast<int32_t*>(handle->input.data()),
                           unsigned(handle->input_samples), out, unsigned(handle->max_frame_bytes));
  }
  return result;
}

void aacenc_uninit(_AACEnc_T* handle) {
  if (!handle) return;
  if (handle->encoder) faacEncClose(handle->encoder);
  delete handle;
}

int aacenc_getAACMaxDataBytes(_AACEnc_T* handle) { return handle ? int(handle->max_frame_bytes) : 0; }

int aacenc_getEncSilentData(uint8_t* buffer) {
  static const uint8_t kSilence[13] = {0xff, 0xf1, 0x50, 0x40, 0x01, 0xbf, 0xfc, 0x00, 0x00, 0x17, 0x83, 0xf0, 0x1c};
  // A null buffer still returns 13, so the length can be asked for first.
  if (buffer) memcpy(buffer, kSilence, sizeof kSilence);
  return 13;
}
