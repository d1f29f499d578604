// Volume, mixers and the hand-written converters.
#include "audio_samples.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_root.h"

namespace {

std::vector<unsigned char> bytesOf(const std::vector<int16_t>& samples) {
  std::vector<unsigned char> b(samples.size() * 2);
  memcpy(b.data(), samples.data(), b.size());
  return b;
}

// bytes must be even, since the vector holds bytes / 2 samples while the copy takes the full
// count.
std::vector<int16_t> samplesOf(const unsigned char* b, size_t bytes) {
  std::vector<int16_t> s(bytes / 2);
  memcpy(s.data(), b, bytes);
  return s;
}

// Every index scales as 10^((i - 24) / 10), index 0 mutes.
TEST(AudioVolume, GainTableFollowsTwoDecibelSteps) {
  for (int i = 0; i <= kAudioVolumeMax; ++i) {
    auto b = bytesOf({1000, -1000});
    EXPECT_EQ(audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, b.data(), 4, i), 1);
    // Index 24 is unity gain and ten steps are a factor of ten: 14 gives 100, 34 gives 10000. The
    // tolerance of 1 below leaves room for the fraction that truncation drops.
    const double want = i == 0 ? 0 : 1000 * std::pow(10.0, (i - 24) / 10.0);
    const auto s = samplesOf(b.data(), 4);
    EXPECT_NEAR(s[0], want, 1.0) << "index " << i;
    EXPECT_EQ(s[1], -s[0]) << "index " << i;  // truncation toward zero is symmetric
  }
}

// One sample, the index to scale it by and the exact sample expected back.
struct VolumeCase {
  int16_t in;
  int index;
  int16_t out;
};

// Index 14 is a gain of 0.1, so 3 becomes 0.3 and -7 becomes -0.7; both truncate to 0, where
// rounding would give -1 for the second. Index 37 is about 19.95: 2000 would reach 39905 and is
// held at 32767. Index 38 is taken as 37, so 1000 gives 19952.
TEST(AudioVolume, ScalesTruncatesAndSaturates) {
  const VolumeCase cases[] =
      {
          {12345, 24, 12345},  {-12345, 24, -12345}, {12345, 0, 0}, {2000, 37, 32767},
          {-2000, 37, -32768}, {3, 14, 0},           {-7, 14, 0},   {32767, 25, 32767},
          {1000, 38, 19952},   {1000, -5, 0},  // indexes outside 0-37 take the nearer end
      };
  for (const auto& c : cases) {
    auto b = bytesOf({c.in});
    audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, b.data(), 2, c.index);
    EXPECT_EQ(samplesOf(b.data(), 2)[0], c.out) << c.in << " at " << c.index;
  }
}

// Three bytes hold one whole sample, which index 0 mutes; the odd byte 0x77 must come back as it
// was.
TEST(AudioVolume, OddLengthLeavesTheLastByte) {
  std::vector<unsigned char> b = {0x10, 0x00, 0x77};
  audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, b.data(), 3, 0);
  EXPECT_EQ(b, (std::vector<unsigned char>{0, 0, 0x77}));
}

// The index is state shared by the whole process, so this test needs it at 24 on entry and puts it
// back at the end for the tests that follow.
TEST(AudioVolume, GlobalIndex) {
  EXPECT_EQ(audio_volume_ctrl_get_volume(), 24);
  // The setter returns the index now in force. Out-of-range values are ignored here, while the
  // per-call form above takes the nearer end.
  EXPECT_EQ(audio_volume_ctrl_set_volume(38), 24);
  EXPECT_EQ(audio_volume_ctrl_set_volume(-1), 24);
  EXPECT_EQ(audio_volume_ctrl_set_volume(14), 14);
  auto b = bytesOf({1000});
  // An unknown format gives -1 and must leave the samples alone; the next call then scales 1000 by
  // index 14's 0.1 to 100.
  EXPECT_EQ(audio_volume_ctrl_cal_pcm(AV_PCM_FORMAT(2), b.data(), 2), -1);
  EXPECT_EQ(samplesOf(b.data(), 2)[0], 1000);
  EXPECT_EQ(audio_volume_ctrl_cal_pcm(AV_PCM_FORMAT_S16LE, b.data(), 2), 1);
  EXPECT_EQ(samplesOf(b.data(), 2)[0], 100);
  audio_volume_ctrl_set_volume(24);
}

// 30000 + 30000: the first sample clips and sets g = 32767 / 60000, which
// creeps back by 1/32 of its distance to 1 per sample.
TEST(AudioMixer, ClipLowersGainThenRecovers) {
  auto a = bytesOf({30000, 30000, 30000, 1000, -30000, -30000});
  auto b = bytesOf({30000, 30000, 30000, 1000, -30000, -30000});
  std::vector<unsigned char> out(12);
  // The return value counts samples, not bytes: 12 bytes are 6.
  ASSERT_EQ(audio_mixer_2_dev_pcm_v2(a.data(), b.data(), 12, out.data()), 6);
  double g = 1.0;
  std::vector<int16_t> want;
  // A model of the mixer to compare with, sample by sample. The new gain comes from y, which
  // already carries the old gain, so a second clip can raise it: 33618 sets 32767 / 33618 =
  // 0.9747. The third sample is then about 58528 and clips again, and the fourth comes out as 2000
  // * 0.5736 = 1147.
  for (int sum : {60000, 60000, 60000, 2000, -60000, -60000}) {
    double y = std::trunc(sum * g);
    if (y > 32767) {
      g = 32767 / y;
      y = 32767;
    } else if (y < -32768) {
      g = -32768 / y;
      y = -32768;
    }
    // Recovery follows the clip within the same sample, so the next sample already sees the raised
    // gain.
    if (g < 1) g += (1 - g) / 32;
    want.push_back(int16_t(y));
  }
  EXPECT_EQ(samplesOf(out.data(), 12), want);
  // Hand values: second sample = trunc(60000 * (0.546117 + 0.453883 / 32)) = 33618 -> 32767;
  // the fourth, 2000 at a gain still below 1, stays below 2000.
  EXPECT_EQ(want[0], 32767);
  EXPECT_EQ(want[1], 32767);
  EXPECT_LT(want[3], 2000);
  EXPECT_GT(want[3], 1000);
}

// No sum leaves the 16-bit range, so the gain stays at 1 and the result is exact: 100 + 1 - 50 =
// 51.
TEST(AudioMixer, ThreeInputsWithoutClippingAreTheSum) {
  auto a = bytesOf({100, -200, 300});
  auto b = bytesOf({1, 2, 3});
  auto c = bytesOf({-50, 50, 0});
  const unsigned char* in[3] = {a.data(), b.data(), c.data()};
  std::vector<unsigned char> out(6);
  EXPECT_EQ(audio_mixer_multi_dev_pcm_v2(in, 3, 6, out.data()), 3);
  EXPECT_EQ(samplesOf(out.data(), 6), (std::vector<int16_t>{51, -148, 303}));
}

TEST(AudioMixer, WeightedFormsWrapAndCoverTheLongestInput) {
  auto a = bytesOf({20000, 20000, 10, 10});  // 2 stereo frames
  auto b = bytesOf({20000, -100});           // 1 stereo frame
  std::vector<unsigned char> out(8, 0xEE);
  // 20000*1 + 20000*1 = 40000 keeps its low 16 bits: -25536.
  EXPECT_EQ(audio_mixer_2_dev_pcm(2, 2, a.data(), 2, 1.0f, b.data(), 1, 1.0f, out.data(), 8), 8);
  // The second frame comes from the longer input alone, so 10 and 10 pass through.
  EXPECT_EQ(samplesOf(out.data(), 8), (std::vector<int16_t>{-25536, 19900, 10, 10}));
  // The multi form truncates after each input: 7 * 0.5 -> 3, + 7 * 0.5 -> 6.
  auto c = bytesOf({7});
  auto d = bytesOf({7});
  // A null input is skipped, yet the output still covers three frames although the two real inputs
  // have one each; the frames without data must be silence, not the 0xEE fill. Adding before
  // truncating would give 7 instead of 6.
  const unsigned char* in[3] = {c.data(), nullptr, d.data()};
  const int frames[3] = {1, 4, 1};
  const float weights[3] = {0.5f, 0.5f, 0.5f};
  std::vector<unsigned char> o(8, 0xEE);
  EXPECT_EQ(audio_mixer_multi_dev_pcm(3, 1, 2, in, frames, weights, o.data(), 6), 6);  // output length bounds it
  EXPECT_EQ(samplesOf(o.data(), 6), (std::vector<int16_t>{6, 0, 0}));
  EXPECT_EQ(o[6], 0xEE);
  EXPECT_EQ(audio_mixer_multi_dev_pcm(3, 1, 3, in, frames, weights, o.data(), 6), 0);  // format 3 refused
}

// Two input frames give three: f0, mean(f0, f1), f1, f2, mean(f2, f3), f3.
TEST(AudioConverters, ThirtyTwoToFortyEight) {
  auto in = bytesOf({0, 10, 100, -11, 200, 30, 301, -31});  // 4 stereo frames
  std::vector<unsigned char> out(24, 0xEE);
  EXPECT_EQ(Resample_S16_32k_to_48k(in.data(), out.data(), 16, 2), 24);
  // Means are taken per channel and truncate toward zero: left (0 + 100) / 2 = 50 and (200 + 301)
  // / 2 = 250, right (10 - 11) / 2 = 0.
  EXPECT_EQ(samplesOf(out.data(), 24), (std::vector<int16_t>{0, 10, 50, 0, 100, -11, 200, 30, 250, 0, 301, -31}));
  EXPECT_EQ(Resample_s16(in.data(), out.data(), 32000, 48000, 16, 2), 24);
  std::vector<unsigned char> untouched(24, 0xEE);
  // A rate pair without a converter returns 0 and writes nothing, which the 0xEE fill shows.
  EXPECT_EQ(Resample_s16(in.data(), untouched.data(), 44100, 48000, 16, 2), 0);
  EXPECT_EQ(untouched, std::vector<unsigned char>(24, 0xEE));
  EXPECT_EQ(Resample_S16_32k_to_48k(nullptr, out.data(), 16, 2), 0);
}

TEST(AudioConverters, MonoToStereoAndPacked24) {
  auto in = bytesOf({5, -6});
  std::vector<unsigned char> out(8);
  EXPECT_EQ(Resample_1_to_2channel(in.data(), out.data(), 4), 8);
  EXPECT_EQ(samplesOf(out.data(), 8), (std::vector<int16_t>{5, 5, -6, -6}));

  const unsigned char s24[] = {0x11, 0x22, 0x33, 0xFF, 0x00, 0x80};
  unsigned char s16[4];
  // Each packed sample loses its lowest byte without rounding: 11 22 33 becomes 0x3322, and the FF
  // in the second does not carry into 0x8000. Success is 0 here, unlike the converters that return
  // a byte count.
  EXPECT_EQ(audio_resameple_s24_3le_2_s16_le(s24, 6, s16), 0);
  EXPECT_EQ(samplesOf(s16, 4), (std::vector<int16_t>{0x3322, int16_t(0x8000)}));
}

TEST(AudioConverters, WavHeader) {
  TempDeviceRoot root;
  const std::string path = root.prepare("/tmp/out.wav");
  FILE* f = create_wav_file(path.c_str(), 2, 2, 48000, 1);
  ASSERT_NE(f, nullptr);
  // Closing flushes the buffered header, so the read below sees all of it.
  fclose(f);
  std::ifstream in(path, std::ios::binary);
  std::string h((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(h.size(), 44u);
  // The cast to uint8_t comes before widening, because a signed char of 0x80 or more would
  // otherwise set the upper bits.
  auto u32 = [&h](int at) {
    return uint32_t(uint8_t(h[at])) | uint32_t(uint8_t(h[at + 1])) << 8 | uint32_t(uint8_t(h[at + 2])) << 16 |
           uint32_t(uint8_t(h[at + 3])) << 24;
  };
  auto u16 = [&h](int at) { return uint32_t(uint8_t(h[at])) | uint32_t(uint8_t(h[at + 1])) << 8; };
  EXPECT_EQ(h.substr(0, 4), "RIFF");
  // The sizes are those of the full recording, though only the 44 header bytes exist yet: 2 * 2 *
  // 48000 * 1 = 192000 bytes of data, plus the 36 header bytes that follow this field.
  EXPECT_EQ(u32(4), 192000u + 36);
  EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);
  EXPECT_EQ(u16(22), 2u);
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(28), 192000u);
  EXPECT_EQ(u16(32), 4u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(h.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 192000u);
}

// A file that cannot be created is a failure for the caller, not the end of the process.
TEST(AudioConverters, WavFileFailureReturnsNull) {
  EXPECT_EQ(create_wav_file("/nonexistent-folder/x.wav", 1, 2, 48000, 1), nullptr);
  EXPECT_EQ(create_wav_file(nullptr, 1, 2, 48000, 1), nullptr);
  // 100000 * 2 * 48000 = 9.6 billion bytes, more than the header's 32-bit size fields can hold.
  EXPECT_EQ(create_wav_file("/tmp/never.wav", 100000, 2, 48000, 1), nullptr);  // beyond 4 GB
}

// A link or a FIFO at the name is refused at once: nothing is written
// through the link, and no open waits for the FIFO's reader.
TEST(AudioConverters, WavFileIsNeverWrittenThroughALinkNorIntoAFifo) {
  char tmpl[] = "/tmp/kv-wav-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, target = dir + "/settings.ini", link = dir + "/linked.wav", fifo = dir + "/fifo.wav";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // link is tried.
  std::ofstream(target) << "kept";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(create_wav_file(link.c_str(), 1, 2, 48000, 1), nullptr);
  EXPECT_EQ(create_wav_file(fifo.c_str(), 1, 2, 48000, 1), nullptr);
  std::ifstream in(target);
  // Opening the link with truncation would already have emptied the target, so the intact text
  // rules that out too.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  // Removes the link itself without following it, along with the FIFO and the target.
  std::filesystem::remove_all(dir);
}

}  // namespace
