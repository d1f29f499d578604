// The EDID the inputs offer: its bytes, what edid-decode reads in them, the
// log of its generation, the same EDID on every input, and the data-block
// lookup.
#include <gtest/gtest.h>

#include "av_edid.h"
#include "chip_fixture.h"
#include "edid_decode.h"

namespace {

std::vector<uint8_t> generated() {
  std::vector<uint8_t> e(kAvEdidBytes);
  AvEdidBuildBase(AvEdidBoardProfile(), e.data());
  AvEdidBuildCea(AvEdidBoardProfile(), e.data());
  AvEdidChecksums(e.data());
  return e;
}

TEST(OfferedEdid, BytesAreTheTablesAndEachBlockSumsToZero) {
  const std::vector<uint8_t> e = generated();
  EXPECT_EQ(e, OfferedEdidTable());
  for (int block = 0; block < 2; ++block) {
    uint8_t sum = 0;
    for (int i = 0; i < 128; ++i) sum = uint8_t(sum + e[size_t(128 * block + i)]);
    EXPECT_EQ(sum, 0) << block;
  }
}

TEST(OfferedEdid, EdidDecodeReadsTheMakerNameTimingsAndVendorBlocks) {
  const std::string decoded = EdidDecode(generated());
  ASSERT_FALSE(decoded.empty()) << "edid-decode did not run";
  ExpectOfferedEdidFields(decoded);
}

TEST(OfferedEdid, FindBlockLocatesDataBlocksByTagAndKind) {
  std::vector<uint8_t> e = generated();
  const struct {
    uint8_t tag, kind;
    uint16_t expected;
    const char* what;
  } cases[] = {
      {3, 0, 176 << 8 | 14, "HDMI vendor block"},
      {3, 1, 191 << 8 | 13, "HDMI Forum vendor block"},
      {2, 0, 132 << 8 | 23, "video data block"},
      {4, 0, 172 << 8 | 3, "speaker allocation"},
      {7, 0, 205 << 8 | 2, "video capability (extended 0)"},
      {7, 5, 208 << 8 | 3, "colorimetry (extended 5)"},
      {7, 6, 212 << 8 | 3, "HDR static metadata (extended 6)"},
      {3, 2, 0, "no third vendor kind"},
      {7, 13, 0, "an extended tag that is not there"},
      {5, 0, 0, "a tag that is not there"},
  };
  for (const auto& c : cases) EXPECT_EQ(AvEdidFindBlock(e.data(), c.tag, c.kind), c.expected) << c.what;

  // Not an EDID with a CEA extension: nothing is searched.
  std::vector<uint8_t> bad = e;
  bad[1] = 0x00;
  EXPECT_EQ(AvEdidFindBlock(bad.data(), 3, 0), 0);
  bad = e;
  bad[128] = 0x70;
  EXPECT_EQ(AvEdidFindBlock(bad.data(), 3, 0), 0);
  // Blocks end where the detailed timings begin.
  bad = e;
  bad[130] = 176 - 128;
  EXPECT_EQ(AvEdidFindBlock(bad.data(), 3, 0), 0);
  EXPECT_EQ(AvEdidFindBlock(bad.data(), 2, 0), 132 << 8 | 23);
  // A block claiming to run past byte 253 ends the search (its OUI would
  // lie beyond the buffer).
  bad = e;
  bad[177] = 0x00;       // the HDMI vendor block no longer matches
  bad[130] = 0xFF;       // blocks up to the end
  bad[216] = 0x00 | 31;  // 216: a 31-byte block, then 248: a 4-byte one
  bad[248] = 0x00 | 4;
  bad[253] = 0x60 | 3;  // 253: a vendor block of 3 bytes, ending at 256
  EXPECT_EQ(AvEdidFindBlock(bad.data(), 3, 0), 0);
  bad[253] = 0x60 | 0;  // an empty one fits, and has no OUI to match
  EXPECT_EQ(AvEdidFindBlock(bad.data(), 3, 0), 0);
  EXPECT_EQ(AvEdidFindBlock(bad.data(), 3, 1), 191 << 8 | 13);
}

class InputEdid : public ChipFixture {};

TEST_F(InputEdid, EveryInputGetsTheSameEdidWithSixteenLoggedRows) {
  start();
  rounds(3);
  const std::vector<uint8_t> table = OfferedEdidTable();
  for (int chip = 0; chip < 5; ++chip) {
    int writes = 0;
    for (const SimRequest& r : requests(chip))
      if (r.write && r.page == 0x10 && r.reg == 0x00) {
        ++writes;
        EXPECT_EQ(r.data, table) << chip;
      }
    EXPECT_EQ(writes, 1) << chip;
  }
  const auto& lines = out_->lines();
  int starts = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "Rx 1 Generated Edid Start: ") continue;
    ++starts;
    ASSERT_LT(i + 17, lines.size());
    EXPECT_EQ(lines[i + 1], " 0 ff ff ff ff ff ff 0 2a cb 0 1 1 0 0 0");
    EXPECT_EQ(lines[i + 16], " 5a 80 b0 58 8a 0 50 1d 74 0 0 1e 0 0 0 86");
    EXPECT_EQ(lines[i + 17], "Rx1 Writes EDID RAM1, [255]=0x86 .");
  }
  EXPECT_EQ(starts, 5);
}

}  // namespace
