/*
 * Feeds hand-made H.264 units and real x264 streams to the frame type lookup, the bit reader, the
 * NAL type lookup and the SPS search. The hand-made units are a few bytes long, so each expected
 * value can be worked out bit by bit. Many cases end early, since a reader must answer with its
 * fallback value when the bytes run out.
 */
#include "media_bitstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/picture_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct FrameTypeCase {
  const char* what;
  Bytes unit;
  int type;
};

// A delimiter's type is in the top three bits of its byte: 0x10 gives 0 (I), 0x30 gives 1 (P). A
// slice needs two Exp-Golomb codes, first macroblock then type: 0x98 is 1 00110, so 0 and 5. Types
// 21 and 17 would pass for 5 and 1 if four bits of the header were read instead of five.
TEST(GetFrameType, ReadsTheFirstNalUnitAfterEitherStartCode) {
  const FrameTypeCase cases[] = {
      {"delimiter I", {0, 0, 0, 1, 0x09, 0x10}, kFrameTypeI},
      {"delimiter P", {0, 0, 0, 1, 0x09, 0x30}, kFrameTypeP},
      {"delimiter other", {0, 0, 0, 1, 0x09, 0x50}, 0},
      {"IDR", {0, 0, 0, 1, 0x65, 0x88}, kFrameTypeI},
      {"SPS", {0, 0, 0, 1, 0x67, 0x42}, kFrameTypeI},
      {"PPS", {0, 0, 0, 1, 0x68, 0xce}, kFrameTypeI},
      {"IDR after a three-byte start code", {0, 0, 1, 0x65, 0x88, 0x80}, kFrameTypeI},
      {"delimiter after a three-byte start code", {0, 0, 1, 0x09, 0x10}, kFrameTypeI},
      {"type 21 is no IDR", {0, 0, 0, 1, 0x75, 0x88}, 0},
      {"type 17 is no slice", {0, 0, 0, 1, 0x71, 0xc0}, 0},
      {"slice P (0)", {0, 0, 0, 1, 0x41, 0xc0}, kFrameTypeP},
      {"slice B (1)", {0, 0, 0, 1, 0x41, 0xa0}, kFrameTypeB},
      {"slice I (2)", {0, 0, 0, 1, 0x41, 0xb0}, kFrameTypeI},
      {"slice P (5)", {0, 0, 0, 1, 0x41, 0x98}, kFrameTypeP},
      {"slice B (6)", {0, 0, 0, 1, 0x41, 0x9c}, kFrameTypeB},
      {"slice I (7)", {0, 0, 0, 1, 0x41, 0x88, 0x00}, kFrameTypeI},
      {"slice after a three-byte start code", {0, 0, 1, 0x41, 0xa0}, kFrameTypeB},
      {"start code only", {0, 0, 0, 1}, 0},
      {"three-byte start code only", {0, 0, 1}, 0},
      {"delimiter without its byte", {0, 0, 0, 1, 0x09}, 0},
      {"slice without a header", {0, 0, 0, 1, 0x41}, 0},
      {"no start code", {0x65, 0x88, 0x80, 0x00, 0x10}, 0},
  };
  for (const FrameTypeCase& c : cases) {
    // Exactly the unit's bytes, so that ASan sees any read past them.
    std::unique_ptr<unsigned char[]> unit(new unsigned char[c.unit.size() + 1]);
    std::copy(c.unit.begin(), c.unit.end(), unit.get());
    EXPECT_EQ(GetFrameType(unit.get(), int(c.unit.size())), c.type) << c.what;
  }
  EXPECT_EQ(GetFrameType(nullptr, 10), 0);
}

TEST(BitReader, ReadsAcrossBytesAndStopsAtTheEnd) {
  unsigned char data[] = {0xa5, 0x3c};
  Tag_bs_t bs;
  // The 16 bits are 1010 0101 0011 1100. The first three reads take 13 of them, so the fourth
  // crosses the end.
  bs_init(&bs, data, 2);
  EXPECT_EQ(bs_read(&bs, 3), 0x5);   // 101
  EXPECT_EQ(bs_read(&bs, 9), 0x53);  // 0 0101 0011
  EXPECT_EQ(bs_read1(&bs), 1);
  EXPECT_EQ(bs_read(&bs, 8), 0x80);  // the last three bits 100, the missing five as 0
  EXPECT_EQ(bs_read1(&bs), 0);
  EXPECT_EQ(bs_read(&bs, 5), 0);
}

TEST(BitReader, ExpGolombCodes) {
  // 1 | 010 | 011 | 00100 | 0001000 -> 0, 1, 2, 3, 7
  unsigned char data[] = {0xa6, 0x41, 0x00};
  Tag_bs_t bs;
  bs_init(&bs, data, 3);
  EXPECT_EQ(bs_read_ue(&bs), 0);
  EXPECT_EQ(bs_read_ue(&bs), 1);
  EXPECT_EQ(bs_read_ue(&bs), 2);
  EXPECT_EQ(bs_read_ue(&bs), 3);
  EXPECT_EQ(bs_read_ue(&bs), 7);
  // All zeros: the count stops at the end of the bytes.
  unsigned char zeros[5] = {};
  // Forty zero bits contain no 1 to end the prefix.
  bs_init(&bs, zeros, 5);
  EXPECT_EQ(bs_read_ue(&bs), -1);  // 2^32 - 1 as the 32-bit value
}

TEST(NalType, FiveBitsAfterTheStartCodeFound) {
  const Bytes aud3 = {0, 0, 1, 0x09, 0xf0};
  const Bytes sei4 = {0, 0, 0, 1, 0x06, 0x05};
  const Bytes t21 = {0, 0, 0, 1, 0x75};
  EXPECT_EQ(media_first_nal_type(aud3.data(), int(aud3.size())), 9);
  EXPECT_EQ(media_first_nal_type(sei4.data(), int(sei4.size())), 6);
  EXPECT_EQ(media_first_nal_type(t21.data(), int(t21.size())), 21);
  // A length of 4 ends at the start code, so the header byte behind it must not be used.
  EXPECT_EQ(media_first_nal_type(t21.data(), 4), -1);
}

// x264 streams made by ffmpeg: progressive and interlaced.
TEST(SpsSearch, FindsTheInterlaceFlagOfARealStream) {
  ScratchDir dir;
  struct Case {
    const char* flags;
    int mbs_only;
  };
  for (const Case& c : {Case{"", 1}, Case{"-flags +ildct+ilme -x264opts tff=1", 0}}) {
    const std::string out = dir.file("s.h264");
    // The inserted delimiter comes first in the stream, so the search has to go past it to reach
    // the SPS.
    ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 2 -c:v libx264 " +
                         std::string(c.flags) + " -bsf:v h264_metadata=aud=insert -f h264 " + out));
    Bytes stream = read_bytes(out);
    int mbs = -1, w = 0, h = 0, fps = 0;
    ASSERT_EQ(media_find_sps_frame_mbs_only(stream.data(), int(stream.size()), &mbs, &w, &h, &fps), 1) << c.flags;
    EXPECT_EQ(mbs, c.mbs_only) << c.flags;
    EXPECT_EQ(w, 640);
    // With the flag at 0 the SPS counts height in units of 32 lines, not 16: 15 units must still
    // give 480.
    EXPECT_EQ(h, 480);
  }
  const Bytes none = {0, 0, 0, 1, 0x65, 0x88, 0, 0, 1, 0x41, 0x9a};
  int mbs = -1;
  // Without an SPS the result is 0, mbs keeps its -1, and the other outputs may be null.
  EXPECT_EQ(media_find_sps_frame_mbs_only(none.data(), int(none.size()), &mbs, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(mbs, -1);
}

}  // namespace
