/*
 * Does arithmetic on raw byte buffers of 16-bit audio: gain, mixing, fixed-ratio conversion and a
 * WAV header. Each family treats overflow in its own way: volume saturates, the limiter mixers
 * lower a running gain and clamp, and the weighted mixers wrap. The one state kept between calls
 * is the atomic volume index; everything else depends on the arguments, and the caller must
 * provide output buffers large enough for the result.
 */
#include "audio_samples.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "regular_file.h"

namespace {

// 10^((i - 24) / 10) for i = 1..37; index 0 mutes.
constexpr float kGain[kAudioVolumeMax + 1] = {
    0,         0.005012f, 0.00631f,  0.007943f, 0.01f, 0.012589f,  0.015849f,  0.019953f, 0.025119f, 0.031623f,
    0.039811f, 0.050119f, 0.063096f, 0.079433f, 0.1f,  0.125893f,  0.158489f,  0.199526f, 0.251189f, 0.316228f,
    0.398107f, 0.501187f, 0.630957f, 0.794328f, 1,     1.258925f,  1.584893f,  1.995262f, 2.511886f, 3.162278f,
    3.981072f, 5.011872f, 6.309574f, 7.943282f, 10,    12.589255f, 15.848934f, 19.952621f};

std::atomic<int> g_volume{kAudioVolumeUnity};

// Goes through memcpy because a byte pointer need not be aligned for int16_t; the value is taken
// in the host's byte order.
inline int16_t load16(const unsigned char* p) {
  int16_t s;
  memcpy(&s, p, 2);
  return s;
}

inline void store16(unsigned char* p, int16_t s) { memcpy(p, &s, 2); }

inline int16_t saturate(double y) {
  if (y > 32767) return 32767;
  if (y < -32768) return -32768;
  return int16_t(y);  // truncates toward zero
}

void scale(unsigned char* pcm, int length, int volume) {
  if (!pcm || length < 2) return;
  // The clamp keeps the table index in range. At index 30 the gain is 3.981072, so a sample of
  // 1000 becomes 3981, while 10000 becomes 39810.72 and is stored as 32767.
  const double gain = kGain[std::clamp(volume, 0, kAudioVolumeMax)];
  for (int i = 0; i + 1 < length; i += 2) store16(pcm + i, saturate(load16(pcm + i) * gain));
}

// Low 16 bits of a value that may lie far outside their range.
inline int16_t wrap16(double v) {
  v = std::trunc(v);
  // Reducing modulo 65536 first makes the value fit int32_t before the mask: 40000 comes out as
  // -25536 and -40000 as 25536.
  v = std::fmod(v, 65536.0);
  return int16_t(uint16_t(int32_t(v) & 0xFFFF));
}

}  // namespace

int audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT, unsigned char* pcm, int length, int volume) {
  scale(pcm, length, volume);
  return 1;
}

int audio_volume_ctrl_set_volume(int index) {
  if (index >= 0 && index <= kAudioVolumeMax) g_volume.store(index);
  return g_volume.load();
}

int audio_volume_ctrl_get_volume(void) { return g_volume.load(); }

int audio_volume_ctrl_cal_pcm(AV_PCM_FORMAT format, unsigned char* pcm, int length) {
  if (format != AV_PCM_FORMAT_S16LE) return -1;
  scale(pcm, length, g_volume.load());
  return 1;
}

int audio_mixer_multi_dev_pcm_v2(const unsigned char* const* inputs, int count, int length, unsigned char* output) {
  if (!inputs || !output || count <= 0 || length < 2) return 0;
  const int samples = length / 2;
  double gain = 1.0;
  for (int i = 0; i < samples; ++i) {
    int sum = 0;
    for (int k = 0; k < count; ++k)
      if (inputs[k]) sum += load16(inputs[k] + 2 * i);
    // The new gain comes from the scaled value, as the limiter always did.
    double y = std::trunc(sum * gain);
    if (y > 32767) {
      // With a sum of 40000 at gain 1.0 the sample is stored as 32767 and the gain becomes 0.8192;
      // the recovery step below then lifts it to about 0.8248 for the next sample.
      gain = 32767 / y;
      y = 32767;
    } else if (y < -32768) {
      gain = -32768 / y;
      y = -32768;
    }
    if (gain < 1.0) gain += (1.0 - gain) / 32;
    store16(output + 2 * i, int16_t(y));
  }
  return samples;
}

int audio_mixer_2_dev_pcm_v2(const unsigned char* a, const unsigned char* b, int length, unsigned char* output) {
  const unsigned char* inputs[2] = {a, b};
  return audio_mixer_multi_dev_pcm_v2(inputs, 2, length, output);
}

int audio_mixer_multi_dev_pcm(int count, int channels, int format, const unsigned char* const* inputs,
                              const int* frames, const float* weights, unsigned char* output, int output_bytes) {
  if ((format != 2 && format != 4) || count <= 0 || channels <= 0 || !inputs || !frames || !weights || !output)
    return 0;
  float total = 0;
  int longest = 0;
  for (int k = 0; k < count; ++k) {
    total += weights[k];
    longest = std::max(longest, frames[k]);
  }
  if (total > 1.0f) printf("==wyl %s err: total weight too larger, need <=1.0\n", __func__);
  const int samples = std::min(longest * channels, output_bytes / 2);
  for (int i = 0; i < samples; ++i) {
    int16_t acc = 0;
    for (int k = 0; k < count; ++k) {
      const int16_t s = (inputs[k] && i < frames[k] * channels) ? load16(inputs[k] + 2 * i) : 0;
      // Each step truncates and wraps the running value, unlike the two-input version, which adds
      // first: inputs 1 and 1 with weights of 0.5 give 0 here and 1 there. The order of the inputs
      // can therefore change the result.
      acc = wrap16(acc + double(s) * weights[k]);
    }
    store16(output + 2 * i, acc);
  }
  return samples * 2;
}

int audio_mixer_2_dev_pcm(int channels, int format, const unsigned char* a, int a_frames, float weight_a,
                          const unsigned char* b, int b_frames, float weight_b, unsigned char* output,
                          int output_bytes) {
  if ((format != 2 && format != 4) || channels <= 0 || !output) return 0;
  if (weight_a + weight_b > 1.0f) printf("==wyl %s err: total weight too larger, need <=1.0\n", __func__);
  const int samples = std::min(std::max(a_frames, b_frames) * channels, output_bytes / 2);
  for (int i = 0; i < samples; ++i) {
    const int16_t sa = (a && i < a_frames * channels) ? load16(a + 2 * i) : 0;
    const int16_t sb = (b && i < b_frames * channels) ? load16(b + 2 * i) : 0;
    store16(output + 2 * i, wrap16(double(sa) * weight_a + double(sb) * weight_b));
  }
  return samples * 2;
}

int Resample_S16_32k_to_48k(const unsigned char* input, unsigned char* output, int input_bytes, int channels) {
  if (!input || !output || channels <= 0 || input_bytes <= 0) return 0;
  const int frames = input_bytes / 2 / channels;
  const int frame_bytes = 2 * channels;
  unsigned char* out = output;
  for (int j = 0; j < frames; ++j) {
    const unsigned char* f = input + j * frame_bytes;
    // Only odd frames look back, so f - frame_bytes stays inside the input: mono samples 100, 200,
    // 300 give 100, 150, 200, 300. Pairing starts afresh on each call. The output must be a
    // separate buffer, as writing runs ahead of reading.
    if (j & 1) {
      for (int ch = 0; ch < channels; ++ch)
        store16(out + 2 * ch, int16_t((load16(f + 2 * ch) + load16(f - frame_bytes + 2 * ch)) / 2));
      out += frame_bytes;
    }
    memcpy(out, f, frame_bytes);
    out += frame_bytes;
  }
  return int(out - output);
}

int Resample_s16(const unsigned char* input, unsigned char* output, int input_rate, int output_rate, int input_bytes,
                 int channels) {
  if (input_rate == 32000 && output_rate == 48000) return Resample_S16_32k_to_48k(input, output, input_bytes, channels);
  return 0;
}

int Resample_1_to_2channel(const unsigned char* input, unsigned char* output, int input_bytes) {
  if (!input || !output || input_bytes <= 0) return 0;
  const int samples = input_bytes / 2;
  // Here too writing runs ahead of reading, so the output must not overlap the input.
  for (int i = 0; i < samples; ++i) {
    memcpy(output + 4 * i, input + 2 * i, 2);
    memcpy(output + 4 * i + 2, input + 2 * i, 2);
  }
  return samples * 4;
}

int audio_resameple_s24_3le_2_s16_le(const unsigned char* input, int input_bytes, unsigned char* output) {
  if (!input || !output) return 0;
  // Little-endian bytes 56 34 12 (hex) become 34 12, that is 0x1234 from 0x123456; the low byte is
  // dropped without rounding.
  for (int i = 0; i < input_bytes / 3; ++i) {
    output[2 * i] = input[3 * i + 1];
    output[2 * i + 1] = input[3 * i + 2];
  }
  return 0;
}

FILE* create_wav_file(const char* path, int a, int channels, int rate, int b) {
  const long long data = (long long)a * channels * rate * b;
  if (!path || channels <= 0 || channels > 0xFFFF || rate <= 0 || data < 0 || data > 0xFFFFFFFFLL - 36) {
    fprintf(stderr, "Failed to open output file\n");
    return nullptr;
  }
  FILE* f = fopen_regular_file_to_write(path, O_CREAT | O_TRUNC);
  if (!f) {
    fprintf(stderr, "Failed to open output file\n");
    return nullptr;
  }
  unsigned char h[44];
  // Writes byte by byte, so the header is little-endian on any host.
  auto put32 = [&h](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
  };
  auto put16 = [&h](int at, uint16_t v) {
    h[at] = uint8_t(v);
    h[at + 1] = uint8_t(v >> 8);
  };
  memcpy(h, "RIFF", 4);
  // The tag and this field itself are not counted, hence 44 - 8 = 36. With a = 10, 2 channels,
  // 48000 Hz and b = 2 the data is 1920000 bytes and this field 1920036.
  put32(4, uint32_t(data + 36));
  memcpy(h + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, uint16_t(channels));
  put32(24, uint32_t(rate));
  put32(28, uint32_t(rate) * uint32_t(channels) * 2);
  put16(32, uint16_t(channels * 2));
  put16(34, 16);
  memcpy(h + 36, "data", 4);
  put32(40, uint32_t(data));
  if (fwrite(h, 1, sizeof h, f) != sizeof h) {
    fprintf(stderr, "Failed to open output file\n");
    fclose(f);
    return nullptr;
  }
  // The position is just after the header, ready for samples; the caller closes the file.
  return f;
}
