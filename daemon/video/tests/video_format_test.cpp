/*
 * Checks the video format table, the lookups by format number and the search for the row that fits
 * a measured or requested picture. Format numbers above the table have meanings of their own: 124
 * is the custom timing last computed, 125 stands for row 0, and 126 and above share one fallback
 * timing. The searches answer with the same numbers, 126 when no row fits and 127 when there is no
 * input. The custom timing lives in the settings, so these are reset before each test, and a
 * custom timing must be computed before 124 is read.
 */
#include "video_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "settings.h"
#include "settings_neighbours.h"

// The input signal state, scripted: the format each input carries.
const bool g_inputFormats = [] {
  // Filled during static initialisation, before any test runs. Input 0 is interlaced, 1 is 3840
  // wide, 2 is 4096 wide, 3 is an ordinary 1920x1080 and 4 has no signal;
  // ScaleClassFollowsTheInputsFormat relies on this order.
  const uint8_t formats[5] = {38, 75, 82, 10, 127};
  std::memcpy(neighbours().inputFormat, formats, sizeof formats);
  return true;
}();

namespace {

// Without the reset, a custom timing from one test would still be there under number 124 in the
// next.
class VideoFormat : public ::testing::Test {
 protected:
  void SetUp() override { Settings_ResetForTests(); }
};

// The size is packed with the height in the upper 16 bits and the width in the lower.
uint32_t width(VideoFormatIndex f) { return VidFmt_GetSize(f) & 0xFFFF; }
uint32_t height(VideoFormatIndex f) { return VidFmt_GetSize(f) >> 16; }

// The size is read back from the start of each name and compared with the row, so a row edited
// without its name fails here. The exceptions are checked too: a doubled row must be exactly twice
// as wide as its name says, and a foreign row must really differ.
TEST_F(VideoFormat, NamesCarryTheirRowsSizeWithTheKnownExceptions) {
  // 71 and 72 are the pixel-doubled SD rows; 101-103 carry the timings of
  // other rows under 1024x2160 names.
  const std::set<int> doubled = {71, 72};
  const std::set<int> foreign = {101, 102, 103};
  for (int i = 0; i < kVideoFormatRows; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(VideoFormatTable[i].name, nullptr);
    EXPECT_EQ(VidFmt_GetName(i), VideoFormatTable[i].name);
    unsigned w = 0, h = 0;
    ASSERT_EQ(std::sscanf(VideoFormatTable[i].name, "%ux%u", &w, &h), 2);
    bool sizeMatches = w == width(i) && h == height(i);
    if (doubled.count(i))
      EXPECT_TRUE(2 * w == width(i) && h == height(i));
    else
      EXPECT_EQ(sizeMatches, foreign.count(i) == 0) << VideoFormatTable[i].name;
  }
}

// Rows with a pixel clock of their own must agree with total pixels x total lines x rate, up to a
// known factor: 1, 1000/1001, or half of either for interlaced rows. Rows with clock 0 are
// skipped.
TEST_F(VideoFormat, SpecialClocksStayCloseToTheirTotals) {
  int special = 0;
  for (int i = 0; i < kVideoFormatRows; ++i) {
    const VideoFormatRow& r = VideoFormatTable[i];
    if (!r.pixelClock) continue;
    ++special;
    double product = double(r.hTotal) * r.vTotal * r.rate;
    // Fractional (1000/1001) rates and the interlaced rows, whose rate counts fields.
    double ratio = r.pixelClock / product;
    // The tolerance of 1e-5 is far smaller than the gap of about 1e-3 between the fractional and
    // the exact ratio, so the two cases cannot be confused.
    bool fractional = std::fabs(ratio - 1000.0 / 1001.0) < 1e-5;
    bool exact = std::fabs(ratio - 1.0) < 1e-9;
    bool field = std::fabs(ratio - 0.5) < 1e-9 || std::fabs(ratio - 500.0 / 1001.0) < 1e-5;
    EXPECT_TRUE(fractional || exact || field) << i << " " << r.name << " ratio " << ratio;
  }
  // A fixed count, so adding or removing such a row means changing this number as well.
  EXPECT_EQ(special, 34);
  EXPECT_EQ(VideoFormatTable[0].pixelClock, 27000000u);
  // 594000000 x 1000/1001 is 593406593.4. The two rows differ by 1 Hz, which the ratio check above
  // cannot see, so their values are pinned here.
  EXPECT_EQ(VideoFormatTable[114].pixelClock, 593406592u);
  EXPECT_EQ(VideoFormatTable[77].pixelClock, 593406593u);
}

TEST_F(VideoFormat, SpecialIndexesResolve) {
  // 125 is row 0; 126 and above the 1024x768 60 Hz fallback.
  EXPECT_EQ(VidFmt_GetHTotal(125), 858);
  EXPECT_EQ(VidFmt_GetSize(125), 480u << 16 | 720u);
  EXPECT_FALSE(VidFmt_IsInterlaced(125));
  // Numbers past the table must give the fallback timing and not read beyond the last row.
  for (int f : {126, 127, 200, 255}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(VidFmt_GetHTotal(f), 1344);
    EXPECT_EQ(VidFmt_GetVTotal(f), 806);
    EXPECT_EQ(VidFmt_GetHStart(f), 296);
    EXPECT_EQ(VidFmt_GetVStart(f), 35);
    EXPECT_EQ(VidFmt_GetHSyncWidth(f), 136);
    EXPECT_EQ(VidFmt_GetVSyncWidth(f), 6);
    EXPECT_EQ(VidFmt_GetPolarity(f), 3);
    EXPECT_EQ(VidFmt_GetRate(f), 60u);
    EXPECT_EQ(VidFmt_GetSize(f), 768u << 16 | 1024u);
  }
  // The names do differ where the timing is shared: 126, 127 and 128 each have their own text.
  EXPECT_EQ(VidFmt_GetName(125), "INPUT FORMAT");
  EXPECT_EQ(VidFmt_GetName(126), "UNDEFINE");
  EXPECT_EQ(VidFmt_GetName(127), "NO INPUT");
  EXPECT_EQ(VidFmt_GetName(128), "UNKNOWN");
}

// An interlaced row reports its full height through VidFmt_GetVActive and half of it through the
// field call, 1080 and 540 for row 38. For a progressive row the field call gives the full height.
TEST_F(VideoFormat, FieldHeightsAndClasses) {
  EXPECT_EQ(VidFmt_GetVActiveField(38), 540);
  EXPECT_EQ(VidFmt_GetVActiveField(10), 1080);
  EXPECT_EQ(VidFmt_GetVActiveField(71), 240);
  EXPECT_EQ(VidFmt_GetVActive(38), 1080);
  EXPECT_EQ(VidFmt_GetHSyncPolarity(41), 1);
  EXPECT_EQ(VidFmt_GetVSyncPolarity(41), 0);
  EXPECT_EQ(VidFmt_GetVSyncPolarity(50), 1);
  int interlaced = 0, uhd3840 = 0, uhd4096 = 0;
  // Runs over all 256 values, so special and unused numbers would also show up in the counts if
  // they were classed wrongly.
  for (int i = 0; i < 256; ++i) {
    interlaced += VidFmt_IsInterlaced(i);
    uhd3840 += VidFmt_IsUhd3840(i);
    uhd4096 += VidFmt_IsUhd4096(i);
    if (VidFmt_IsUhd3840(i)) { EXPECT_EQ(width(i), 3840u) << i; }
    if (VidFmt_IsUhd4096(i)) { EXPECT_EQ(width(i), 4096u) << i; }
  }
  EXPECT_EQ(interlaced, 7);
  EXPECT_EQ(uhd3840, 8);
  EXPECT_EQ(uhd4096, 8);
}

// The argument is the input number, not a format; the format comes from the table scripted at the
// top.
TEST_F(VideoFormat, ScaleClassFollowsTheInputsFormat) {
  EXPECT_EQ(VidFmt_GetScaleClass(0), 1);  // interlaced
  EXPECT_EQ(VidFmt_GetScaleClass(1), 2);  // 3840 wide
  EXPECT_EQ(VidFmt_GetScaleClass(2), 3);  // 4096 wide
  EXPECT_EQ(VidFmt_GetScaleClass(3), 0);
  EXPECT_EQ(VidFmt_GetScaleClass(4), 0);  // no input
}

// One measurement and the format number it should give. Here too 126 means that no row fits and
// 127 that there is no signal.
struct TimingCase {
  uint32_t w, h, hTotal, vTotal, rate;
  int expected;
};

class MatchTiming : public VideoFormat, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(MatchTiming, FindsTheFirstRowWithinTolerance) {
  const TimingCase& c = GetParam();
  EXPECT_EQ(VidFmt_MatchTiming(c.w, c.h, c.hTotal, c.vTotal, c.rate), c.expected);
}

// The rows mark the edges of the tolerances: size 1 off fits and 2 off does not, total pixels 3
// off fit and 5 do not, rate 64 still fits a 60 Hz row and 65 does not. Interlaced rows are
// compared by field height, so 1920x540 finds row 38. With several fits the lowest row wins.
INSTANTIATE_TEST_SUITE_P(
    Measurements, MatchTiming,
    ::testing::Values(TimingCase{1921, 1081, 2203, 1122, 61, 10},   // within every tolerance
                      TimingCase{1920, 1080, 2200, 1125, 59, 10},   // never 11, the later equal row
                      TimingCase{1920, 1080, 2205, 1125, 60, 126},  // total pixels 5 off
                      TimingCase{1920, 1082, 2200, 1125, 60, 126},  // height 2 off
                      TimingCase{1280, 720, 1650, 750, 64, 2}, TimingCase{1280, 720, 1650, 750, 65, 126},
                      TimingCase{1920, 1080, 2200, 0, 60, 127},  // no lines: no input
                      TimingCase{0, 1080, 2200, 1125, 60, 127}, TimingCase{1920, 1080, 2200, 1125, 0, 127},
                      TimingCase{4096, 2160, 4400, 2250, 60, 82},
                      TimingCase{3840, 2160, 4400, 2250, 50, 101},  // only row 101 carries these values
                      TimingCase{1920, 540, 2200, 562, 60, 38},     // interlaced fields
                      TimingCase{1920, 540, 2640, 562, 50, 39}, TimingCase{720, 240, 858, 263, 59, 36},
                      TimingCase{721, 288, 866, 311, 50, 37}, TimingCase{1440, 240, 1716, 263, 60, 71},
                      TimingCase{1440, 288, 1728, 313, 49, 72}, TimingCase{1920, 540, 2200, 562, 55, 126}));

// Unlike the timing match, the size must be exact: 1921 finds nothing. The rate does have some
// room, as 27 still finds row 13 while 40 finds none.
TEST_F(VideoFormat, MatchBySize) {
  EXPECT_EQ(VidFmt_MatchSize(1920, 1080), 10);
  EXPECT_EQ(VidFmt_MatchSize(1921, 1080), 126);
  EXPECT_EQ(VidFmt_MatchSize(1440, 480), 71);
  EXPECT_EQ(VidFmt_MatchSize(7680, 1080), 108);
  // Cut to 16 bits this height would be 1080 and match row 10, so it has to be compared in full.
  EXPECT_EQ(VidFmt_MatchSize(1920, 1080 + 65536), 126);
  EXPECT_EQ(VidFmt_MatchSizeRate(1920, 1080, 50), 12);
  EXPECT_EQ(VidFmt_MatchSizeRate(1920, 1080, 27), 13);
  EXPECT_EQ(VidFmt_MatchSizeRate(1920, 1080, 24), 17);
  EXPECT_EQ(VidFmt_MatchSizeRate(1920, 1080, 40), 126);
}

// Worked for 1920x1080 at 60: a line lasts (16666.7 - 460) / 1080 = 15.006 us, 460 us need 31 of
// them, and 1080 + 31 = 1111. The width gets 160 pixels of blanking, giving 2080. The start values
// count sync and back porch, so 31 lines less 3 of front porch give 28.
TEST_F(VideoFormat, CustomTimingOfStandardSizes) {
  ASSERT_EQ(VidFmt_ComputeCvtCustom(1920, 1080, 60), 1);
  EXPECT_EQ(VidFmt_GetHTotal(124), 2080);
  EXPECT_EQ(VidFmt_GetVTotal(124), 1111);
  EXPECT_EQ(VidFmt_GetVStart(124), 28);
  EXPECT_EQ(VidFmt_GetHStart(124), 112);
  EXPECT_EQ(VidFmt_GetHSyncWidth(124), 32);
  EXPECT_EQ(VidFmt_GetVSyncWidth(124), 4);
  EXPECT_EQ(VidFmt_GetPolarity(124), 0);
  EXPECT_EQ(VidFmt_GetSize(124), 1080u << 16 | 1920u);
  EXPECT_EQ(VidFmt_GetRate(124), 60u);
  EXPECT_EQ(VidFmt_GetName(124), "C:1920x1080x60");

  ASSERT_EQ(VidFmt_ComputeCvtCustom(1366, 768, 60), 1);
  // 1360 + 160 = 1520. The active width stays at the 1366 asked for.
  EXPECT_EQ(VidFmt_GetHTotal(124), 1520);  // from the width rounded down to 1360
  EXPECT_EQ(VidFmt_GetHActive(124), 1366);
  EXPECT_EQ(VidFmt_GetVActive(124), 768);
  EXPECT_EQ(VidFmt_GetVActiveField(124), 768);
  EXPECT_EQ(VidFmt_GetVTotal(124), 790);
  EXPECT_EQ(GetUserSetting()->customWidth, 1366u);
  EXPECT_EQ(VidFmt_GetCustomHeight(), 768u);
  EXPECT_EQ(VidFmt_GetCustomRate(), 60u);
}

// The vertical blanking is the least whole number of lines lasting longer
// than 460 us, for every size.
TEST_F(VideoFormat, CustomBlankingIsTheLeastAbove460us) {
  // Combinations that the function refuses are skipped, so this checks the accepted ones.
  for (uint32_t rate : {24u, 50u, 60u, 75u}) {
    for (uint32_t h = 480; h <= 1600; h += 7) {
      if (!VidFmt_ComputeCvtCustom(1024, h, rate)) continue;
      SCOPED_TRACE(testing::Message() << h << "@" << rate);
      double hPeriod = (1000000.0 / rate - 460.0) / h;
      uint32_t vbi = VidFmt_GetVTotal(124) - h;
      // With the 15.006 us line of 1080 at 60 Hz, 31 lines last 465.2 us and pass, while 30 last
      // 450.2 us and fall short. The small allowance on the next check is for rounding.
      EXPECT_GT(vbi * hPeriod, 460.0);
      EXPECT_LE((vbi - 1) * hPeriod, 460.0 + 1e-3);
    }
  }
}

// A valid timing is computed first, so that there is something a refused request could damage.
TEST_F(VideoFormat, CustomRequestsRefusedChangeNothing) {
  ASSERT_EQ(VidFmt_ComputeCvtCustom(1280, 720, 60), 1);
  // A copy, since the getter returns the live record and a reference would compare equal to
  // itself.
  const CustomTimingRecord before = VidFmt_GetCustomTiming();
  const struct {
    uint32_t w, h, rate;
  } refused[] = {
      {2560, 1600, 60},                                                      // 268 MHz
      {0, 1080, 60},    {1920, 0, 60},     {1920, 1080, 0}, {64, 64, 3000},  // a line period below zero
      {64, 64, 100000},                                                      // would wrap to a negative clock
      {65535, 64, 1},                                                        // totals beyond 16 bits
      {8, 65535, 1},    {1920, 1080, 256},                                   // the rate is kept in one byte
      {64, 8, 60},                                                           // blanking too short for porch and sync
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << "@" << r.rate);
    EXPECT_EQ(VidFmt_ComputeCvtCustom(r.w, r.h, r.rate), 0);
    EXPECT_EQ(std::memcmp(&before, &VidFmt_GetCustomTiming(), sizeof before), 0);
    // The requested size and rate are checked through their own getters as well, so a refusal may
    // not leave them ahead of the record.
    EXPECT_EQ(VidFmt_GetCustomWidth(), 1280u);
    EXPECT_EQ(VidFmt_GetCustomHeight(), 720u);
    EXPECT_EQ(VidFmt_GetCustomRate(), 60u);
  }
}

}  // namespace
