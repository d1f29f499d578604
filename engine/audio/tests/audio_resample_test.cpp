// The libswresample converter: sizes, tone frequency, rates above 16 bits,
// the caller's capacity and 24-bit input.
#include "audio_resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kS16 = 2, kS24LE = 6, kS24_3LE = 32, kS32 = 10, kFloat = 14;

std::vector<int16_t> tone(int rate, int channels, int frames, double hz, double amplitude = 0.5) {
  std::vector<int16_t> s(size_t(frames) * channels);
  for (int n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c)
      s[size_t(n) * channels + c] = int16_t(lrint(amplitude * 32767 * sin(2 * M_PI * hz * n / rate)));
  return s;
}

// Frequency from the rising zero crossings of one channel.
double frequency(const std::vector<int16_t>& s, int channels, int rate) {
  int first = -1, last = -1, crossings = 0;
  for (size_t n = 1; n < s.size() / channels; ++n) {
    if (s[(n - 1) * channels] < 0 && s[n * channels] >= 0) {
      if (first < 0) first = int(n);
      last = int(n);
      ++crossings;
    }
  }
  return crossings > 1 ? double(crossings - 1) * rate / (last - first) : 0;
}

struct Converter {
  _AudioResample_T* h = nullptr;
  ~Converter() { audioresample_uninit(&h); }
};

// 1024 frames of 44.1 kHz mono give about 1114 frames of 48 kHz stereo; a
// 1 kHz tone stays 1 kHz.
TEST(AudioResample, SizesAndFrequency) {
  Converter c;
  ASSERT_EQ(audioresample_init(&c.h, 1, 44100, kS16, 2, 48000, kS16), 1);
  std::vector<int16_t> out_all;
  const auto in = tone(44100, 1, 1024 * 20, 1000);
  int total_frames = 0;
  for (int block = 0; block < 20; ++block) {
    std::vector<int16_t> out(4096);
    int bytes = int(out.size() * 2);
    ASSERT_EQ(audioresample_resample(c.h, reinterpret_cast<const uint8_t*>(in.data() + block * 1024), 2048,
                                     reinterpret_cast<uint8_t*>(out.data()), &bytes),
              1);
    ASSERT_EQ(bytes % 4, 0);
    EXPECT_LE(bytes / 4, int(std::ceil(1024 * 48000.0 / 44100)) + 32);
    total_frames += bytes / 4;
    out_all.insert(out_all.end(), out.begin(), out.begin() + bytes / 2);
  }
  // All but the converter's small delay comes out.
  EXPECT_NEAR(total_frames, 20 * 1024 * 48000.0 / 44100, 64);
  EXPECT_NEAR(frequency(out_all, 2, 48000), 1000, 2);
  for (size_t i = 0; i + 1 < out_all.size(); i += 2) ASSERT_EQ(out_all[i], out_all[i + 1]);  // mono on both sides
}

// Rates above 65535 Hz are kept: 96 kHz to 48 kHz halves the frames and the
// tone keeps its pitch.
TEST(AudioResample, NinetySixKilohertz) {
  Converter c;
  ASSERT_EQ(audioresample_init(&c.h, 2, 96000, kS16, 2, 48000, kS16), 1);
  const auto in = tone(96000, 2, 9600, 440);
  std::vector<int16_t> out(20000);
  int bytes = int(out.size() * 2);
  ASSERT_EQ(audioresample_resample(c.h, reinterpret_cast<const uint8_t*>(in.data()), int(in.size() * 2),
                                   reinterpret_cast<uint8_t*>(out.data()), &bytes),
            1);
  EXPECT_NEAR(bytes / 4, 4800, 32);
  out.resize(bytes / 2);
  EXPECT_NEAR(frequency(out, 2, 48000), 440, 2);
}

// The frames given are converted (not a fixed 1024), never beyond the
// capacity; what did not fit comes out with the next call.
TEST(AudioResample, CapacityIsRespected) {
  Converter c;
  ASSERT_EQ(audioresample_init(&c.h, 2, 48000, kS16, 2, 48000, kS16), 1);
  const auto in = tone(48000, 2, 480, 1000);
  std::vector<uint8_t> out(1000 + 16, 0xEE);
  int bytes = 1000;
  ASSERT_EQ(audioresample_resample(c.h, reinterpret_cast<const uint8_t*>(in.data()), 480 * 4, out.data(), &bytes), 1);
  EXPECT_EQ(bytes, 1000);
  for (int i = 1000; i < 1016; ++i) ASSERT_EQ(out[i], 0xEE) << i;
  int more = 4096;
  std::vector<uint8_t> rest(4096);
  ASSERT_EQ(audioresample_resample(c.h, nullptr, 0, rest.data(), &more), 1);
  EXPECT_EQ(bytes + more, 480 * 4);
  // Same rate and layout: the samples pass unchanged.
  EXPECT_EQ(memcmp(out.data(), in.data(), 1000), 0);
  EXPECT_EQ(memcmp(rest.data(), reinterpret_cast<const uint8_t*>(in.data()) + 1000, size_t(more)), 0);
}

struct FormatCase {
  const char* name;
  int format;
  int bytes_per_sample;
};

// 24-bit input keeps its level: a half-scale tone stays half-scale in S16.
TEST(AudioResample, InputFormats) {
  const FormatCase cases[] = {{"S16_LE", kS16, 2},
                              {"S24_LE", kS24LE, 4},
                              {"S24_3LE", kS24_3LE, 3},
                              {"S32_LE", kS32, 4},
                              {"FLOAT_LE", kFloat, 4}};
  for (const auto& fc : cases) {
    Converter c;
    ASSERT_EQ(audioresample_init(&c.h, 1, 48000, fc.format, 1, 48000, kS16), 1) << fc.name;
    std::vector<uint8_t> in(480 * size_t(fc.bytes_per_sample));
    for (int n = 0; n < 480; ++n) {
      const double v = 0.5 * sin(2 * M_PI * 1000.0 * n / 48000);
      uint8_t* p = in.data() + n * fc.bytes_per_sample;
      if (fc.format == kS16) {
        int16_t s = int16_t(lrint(v * 32767));
        memcpy(p, &s, 2);
      } else if (fc.format == kS24LE || fc.format == kS24_3LE) {
        int32_t s = int32_t(lrint(v * 8388607));
        memcpy(p, &s, fc.bytes_per_sample);
      } else if (fc.format == kS32) {
        int32_t s = int32_t(lrint(v * 2147483647.0));
        memcpy(p, &s, 4);
      } else {
        float f = float(v);
        memcpy(p, &f, 4);
      }
    }
    std::vector<int16_t> out(480);
    int bytes = 960;
    ASSERT_EQ(audioresample_resample(c.h, in.data(), int(in.size()), reinterpret_cast<uint8_t*>(out.data()), &bytes), 1)
        << fc.name;
    ASSERT_EQ(bytes, 960) << fc.name;
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 16384, 200) << fc.name;
  }
}

TEST(AudioResample, RefusalsAndUninit) {
  _AudioResample_T* h = reinterpret_cast<_AudioResample_T*>(0x1);
  EXPECT_EQ(audioresample_init(&h, 0, 48000, kS16, 2, 48000, kS16), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(audioresample_init(&h, 2, 0, kS16, 2, 48000, kS16), 0);
  int bytes = 100;
  uint8_t out[100];
  EXPECT_EQ(audioresample_resample(nullptr, out, 4, out, &bytes), 0);
  audioresample_uninit(&h);  // null handle ignored
  audioresample_uninit(nullptr);
  ASSERT_EQ(audioresample_init(&h, 2, 48000, kS16, 2, 44100, kS16), 1);
  audioresample_uninit(&h);
  EXPECT_EQ(h, nullptr);
}

}  // namespace
