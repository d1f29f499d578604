/*
 * Wraps a libswresample context so that callers can work with ALSA format codes and byte counts.
 * Init turns both settings into libswresample terms and works out the two frame sizes; each
 * resample call counts whole frames, widens 24-bit samples into the handle's own buffer when
 * needed, limits the output to the caller's room and converts. The context carries samples over
 * from call to call, so one handle belongs to one continuous stream.
 */
#include "audio_resample.h"

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

struct _AudioResample_T {
  SwrContext* swr = nullptr;
  AVChannelLayout in_layout{};
  AVChannelLayout out_layout{};
  AVSampleFormat in_format = AV_SAMPLE_FMT_NONE;
  AVSampleFormat out_format = AV_SAMPLE_FMT_NONE;
  int in_rate = 0, out_rate = 0;
  int in_frame_bytes = 0, out_frame_bytes = 0;
  // Kept next to in_format because 24-bit and 32-bit codes both become AV_SAMPLE_FMT_S32; only
  // this code tells resample that the samples must be moved first.
  int alsa_in_format = 0;
  std::vector<uint8_t> repacked;  // 24-bit input moved to 32-bit samples
};

namespace {

constexpr int kAlsaU8 = 1;
constexpr int kAlsaS24LE = 6;
constexpr int kAlsaS24_3LE = 32;

AVSampleFormat sampleFormat(int alsa) {
  if (alsa == kAlsaU8) return AV_SAMPLE_FMT_U8;
  if (alsa == kAlsaS24LE || alsa == kAlsaS24_3LE) return AV_SAMPLE_FMT_S32;
  if (alsa == 7 || alsa == 10 || alsa == 11) return AV_SAMPLE_FMT_S32;  // S24_BE, S32
  if (alsa == 14 || alsa == 15) return AV_SAMPLE_FMT_FLT;
  return AV_SAMPLE_FMT_S16;
}

// Bytes of one input sample as the caller hands it over.
int inputSampleBytes(int alsa) {
  // The caller's packed sample is 3 bytes although libswresample is given 4, so a stereo S24_3LE
  // frame counts as 6 bytes, not 8.
  if (alsa == kAlsaS24_3LE) return 3;
  return av_get_bytes_per_sample(sampleFormat(alsa));
}

}  // namespace

int audioresample_init(_AudioResample_T** handle, uint8_t input_channels, uint32_t input_rate, int input_format,
                       uint8_t output_channels, uint32_t output_rate, int output_format) {
  if (!handle) return 0;
  *handle = nullptr;
  printf("==wyl %s,recordDev->channels:%d,%d,%d\n", __func__, input_channels, input_rate, input_format);
  printf("==wyl %s,playDev->channels:%d,%d,%d\n", __func__, output_channels, output_rate, output_format);
  // Zero channels would make a frame size of 0, by which resample divides; the upper limit lets
  // the rates fit in the int fields.
  if (!input_channels || !output_channels || !input_rate || !output_rate || input_rate > INT32_MAX ||
      output_rate > INT32_MAX)
    return 0;
  auto* r = new _AudioResample_T;
  av_channel_layout_default(&r->in_layout, input_channels);
  av_channel_layout_default(&r->out_layout, output_channels);
  r->in_format = sampleFormat(input_format);
  r->out_format = sampleFormat(output_format);
  r->in_rate = int(input_rate);
  r->out_rate = int(output_rate);
  r->alsa_in_format = input_format;
  r->in_frame_bytes = inputSampleBytes(input_format) * input_channels;
  r->out_frame_bytes = av_get_bytes_per_sample(r->out_format) * output_channels;
  if (swr_alloc_set_opts2(&r->swr, &r->out_layout, r->out_format, r->out_rate, &r->in_layout, r->in_format, r->in_rate,
                          0, nullptr) < 0 ||
      swr_init(r->swr) < 0) {
    printf("Could not allocate source samples\n");
    // Uninit copes with a half-built converter, and *handle is still null from the start.
    audioresample_uninit(&r);
    return 0;
  }
  printf("==wyl audio resample init succeed,hd:0x%x--0x%x----\n", unsigned(uintptr_t(r)), unsigned(uintptr_t(r->swr)));
  *handle = r;
  return 1;
}

int audioresample_resample(_AudioResample_T* handle, const uint8_t* input, int input_bytes, uint8_t* output,
                           int* output_bytes) {
  if (!handle || !output || !output_bytes || *output_bytes < 0 || input_bytes < 0 || (!input && input_bytes)) return 0;
  // Rounds down: bytes after the last whole frame are neither converted nor kept.
  const int frames = input_bytes / handle->in_frame_bytes;
  const uint8_t* in = input;
  const int in_format = handle->alsa_in_format;
  if (frames && (in_format == kAlsaS24LE || in_format == kAlsaS24_3LE)) {
    // Full-scale 24-bit samples become full-scale 32-bit ones.
    const int samples = frames * handle->in_layout.nb_channels;
    handle->repacked.resize(size_t(samples) * 4);
    uint8_t* out = handle->repacked.data();
    const int step = in_format == kAlsaS24_3LE ? 3 : 4;
    for (int i = 0; i < samples; ++i) {
      const uint8_t* s = input + i * step;
      // Bytes 56 34 12 (hex) give 0x12345600, so the sign lands in bit 31 without sign extension;
      // the fourth byte of an S24_LE sample is not read.
      const uint32_t v = (uint32_t(s[0]) << 8) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 24);
      memcpy(out + 4 * i, &v, 4);
    }
    in = out;
  }
  // Counts the input still held in the converter as well, rounded up: 16 delayed plus 441 new
  // frames from 44100 to 48000 Hz give 497.4, so 498.
  const int64_t wanted = av_rescale_rnd(swr_get_delay(handle->swr, handle->in_rate) + frames, handle->out_rate,
                                        handle->in_rate, AV_ROUND_UP);
  const int capacity = *output_bytes / handle->out_frame_bytes;
  const int out_count = wanted < capacity ? int(wanted) : capacity;
  const int n = swr_convert(handle->swr, &output, out_count, &in, frames);
  if (n < 0) {
    printf("Error while converting \n");
    return 0;
  }
  *output_bytes = n * handle->out_frame_bytes;
  return 1;
}

void audioresample_uninit(_AudioResample_T** handle) {
  if (!handle || !*handle) return;
  _AudioResample_T* r = *handle;
  swr_free(&r->swr);
  av_channel_layout_uninit(&r->in_layout);
  av_channel_layout_uninit(&r->out_layout);
  delete r;
  *handle = nullptr;
}
