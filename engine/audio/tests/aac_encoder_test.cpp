// The programme's AAC encoder wrapper: what it accepts, the first call's
// empty result, and how it walks the input given to one call.
#include "aac_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One block of 1024 stereo frames of a 1 kHz tone in 16-bit.
std::vector<uint8_t> block16(size_t first_frame) {
  // 2048 samples of 2 bytes each, left and right alternating, fill the 4096 bytes.
  std::vector<uint8_t> b(4096);
  for (size_t i = 0; i < 2048; ++i) {
    // i / 2 gives both channels of a frame the same value: i = 2 and i = 3 both take frame
    // first_frame + 1. Counting from first_frame keeps the phase unbroken from one block to the
    // next.
    const int16_t s = int16_t(lrint(16000 * sin(2 * M_PI * 1000.0 * double(first_frame + i / 2) / 48000)));
    memcpy(&b[2 * i], &s, 2);
  }
  return b;
}

}  // namespace

TEST(AacEncoder, InputFormatsAndNullHandles) {
  // 0 and 5 lie just outside the accepted formats, 1 to 4, which the loop below goes through.
  EXPECT_EQ(aacenc_init(48000, 2, 0), nullptr);
  EXPECT_EQ(aacenc_init(48000, 2, 5), nullptr);
  EXPECT_EQ(aacenc_init(12345, 2, 1), nullptr) << "a rate the encoder cannot take";
  for (int format = 1; format <= 4; ++format) {
    _AACEnc_T* h = aacenc_init(48000, 2, format);
    ASSERT_NE(h, nullptr) << format;
    EXPECT_EQ(aacenc_getAACMaxDataBytes(h), 1536);
    aacenc_uninit(h);
  }
  EXPECT_EQ(aacenc_getAACMaxDataBytes(nullptr), 0);
  uint8_t out[16];
  // The length claims 4096 bytes but the buffer has 16, so the null handle has to be turned away
  // before input or output is touched.
  EXPECT_EQ(aacenc_Process(nullptr, out, 4096, out), 0);
  aacenc_uninit(nullptr);
  uint8_t silence[16] = {};
  EXPECT_EQ(aacenc_getEncSilentData(silence), 13);
  const uint8_t want[13] = {0xff, 0xf1, 0x50, 0x40, 0x01, 0xbf, 0xfc, 0x00, 0x00, 0x17, 0x83, 0xf0, 0x1c};
  EXPECT_EQ(memcmp(silence, want, 13), 0);
}

TEST(AacEncoder, FirstCallIsEmptyThenOneFramePerBlock) {
  _AACEnc_T* h = aacenc_init(48000, 2, AACENC_INPUT_16BIT);
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> out(size_t(aacenc_getAACMaxDataBytes(h)));
  std::vector<uint8_t> b = block16(0);
  // The three refused calls come before the first whole block on purpose: had one of them fed the
  // encoder, the 4096-byte call after them might already return a frame.
  EXPECT_EQ(aacenc_Process(h, b.data(), 10, out.data()), 0) << "shorter than 11 bytes";
  EXPECT_EQ(aacenc_Process(h, nullptr, 4096, out.data()), 0);
  EXPECT_EQ(aacenc_Process(h, b.data(), 4095, out.data()), 0) << "less than a block: dropped, nothing encoded";
  EXPECT_EQ(aacenc_Process(h, b.data(), 4096, out.data()), 0) << "the encoder's look-ahead";
  // Starts at 1 because block 0 went in above; k * 1024 carries the tone on from there.
  for (int k = 1; k < 20; ++k) {
    b = block16(size_t(k) * 1024);
    const int n = aacenc_Process(h, b.data(), 4096, out.data());
    EXPECT_GT(n, 0) << k;
    EXPECT_LE(n, 1536);
  }
  // Without an output the handle's own buffer takes the frame.
  EXPECT_GT(aacenc_Process(h, b.data(), 4096, nullptr), 0);
  aacenc_uninit(h);
}

TEST(AacEncoder, SeveralBlocksInOneCallGiveTheLastResult) {
  _AACEnc_T* a = aacenc_init(48000, 2, AACENC_INPUT_16BIT);
  _AACEnc_T* b = aacenc_init(48000, 2, AACENC_INPUT_16BIT);
  std::vector<uint8_t> three;
  for (int k = 0; k < 3; ++k) {
    std::vector<uint8_t> blk = block16(size_t(k) * 1024);
    three.insert(three.end(), blk.begin(), blk.end());
  }
  // 3 * 4096 + 100 = 12388 bytes; the added 100 are zeros and too few for a fourth block.
  three.resize(three.size() + 100);  // a remainder, dropped
  std::vector<uint8_t> out_a(1536), out_b(1536);
  const int n = aacenc_Process(a, three.data(), int(three.size()), out_a.data());
  int m = 0;
  // m and out_b are overwritten on each pass, so they end with the third block's frame, not a sum.
  for (int k = 0; k < 3; ++k) m = aacenc_Process(b, three.data() + 4096 * k, 4096, out_b.data());
  // Stops here on 0 or less: memcmp would compare nothing at 0, and a negative n would become a
  // huge size.
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, m);
  EXPECT_EQ(memcmp(out_a.data(), out_b.data(), size_t(n)), 0) << "the frame of the last block";
  aacenc_uninit(a);
  aacenc_uninit(b);
}

// 24-bit and float samples come in 32-bit words: a block is 8192 bytes, and
// a heap block of exactly that size is read within its bounds.
TEST(AacEncoder, WideFormatsReadWholeWords) {
  for (int format : {AACENC_INPUT_24BIT, AACENC_INPUT_FLOAT}) {
    _AACEnc_T* h = aacenc_init(48000, 2, format);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> out(1536);
    int frames = 0;
    for (int k = 0; k < 5; ++k) {
      auto* words = new int32_t[2048];
      for (int i = 0; i < 2048; ++i) {
        const double v = 0.5 * sin(2 * M_PI * 1000.0 * double(k * 1024 + i / 2) / 48000);
        if (format == AACENC_INPUT_24BIT) {
          // The sample sits in the low 24 bits, sign-extended: a peak of 0.5 becomes about
          // 4194304.
          words[i] = int32_t(lrint(v * 8388607));
        } else {
          // Floats are on the 16-bit scale, not -1..1: 0.5 becomes 16384.
          const float f = float(v * 32768);
          // Copies the float's bits; an assignment would convert the value to an integer.
          memcpy(&words[i], &f, 4);
        }
      }
      // The comparison is added, so this counts calls that gave a frame, not bytes.
      frames += aacenc_Process(h, reinterpret_cast<uint8_t*>(words), 8192, out.data()) > 0;
      delete[] words;
    }
    // Five blocks less the empty first call.
    EXPECT_EQ(frames, 4) << format;
    aacenc_uninit(h);
  }
}
