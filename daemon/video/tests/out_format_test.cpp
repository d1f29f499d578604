// Output format apply: clock generator message, format files, FPGA output
// timing, video codes, the panes and the refusal of non-output formats.
#include "out_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "video_fixture.h"

namespace {

// Builds the 32 bytes expected at the clock generator node: four 64-bit frequencies in Hz, low
// byte first, of which the last two are fixed. 200000000 is 0x0BEBC200 and starts with 00 C2 EB
// 0B.
std::string clockMessage(uint64_t out1, uint64_t out2) {
  std::string m;
  for (uint64_t hz : {out1, out2, uint64_t(200000000), uint64_t(12288000)})
    for (int b = 0; b < 8; ++b) m.push_back(char(hz >> (8 * b)));
  return m;
}

constexpr const char* kOutFile = "/usr/sddata/out_format.sav";
constexpr const char* kPvwFile = "/usr/sddata/pvw_format.sav";
constexpr const char* kBridge = "/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset";

class OutFormatTest : public VideoFixture {};

TEST_F(OutFormatTest, Format1080p60WritesClockFilesAndTiming) {
  // Starts out empty, so the "1\n" checked below must have been written by the apply.
  root.writeFile(kBridge, "");
  capture();
  OutFmt_Apply(0, 10);
  EXPECT_EQ(root.readFile(kClockGenNode), clockMessage(148500000, 148500000));
  // The files are three bytes long, digits padded with zeros, so the length is given explicitly; a
  // plain literal would stop at the first zero. Format 4 gives "4\0\0", and 124 fills all three
  // bytes.
  EXPECT_EQ(root.readFile(kOutFile), std::string("10\0", 3));
  EXPECT_EQ(root.readFile(kPvwFile), std::string("10\0", 3));
  EXPECT_EQ(root.readFile(kBridge), "1\n");
  EXPECT_EQ(OutFmt_GetVideoCode(), 16);
  EXPECT_TRUE(printedLine("/usr/sddata/out_format.sav\r\n"));
  EXPECT_TRUE(printedLine("/usr/sddata/pvw_format.sav\r\n"));

  // The output timing registers in the order the FPGA takes them: polarity
  // cleared first, the output control last.
  std::vector<std::pair<int, uint32_t>> timing;
  // Keeps the timing block and the output control, in the order written; other writes to the
  // global page are not compared.
  for (auto w : writesTo(kPageGlobal))
    if (w.first >= G_OUT_POLARITY || w.first == G_OUTPUT_CTRL) timing.push_back(w);
  // The parts add up to the totals: 1920 + 44 + 148 + 88 = 2200 and 1080 + 5 + 36 + 4 = 1125. 2200
  // * 1125 * 60 is the 148500000 Hz in the clock message.
  const std::vector<std::pair<int, uint32_t>> expected = {
      {G_OUT_POLARITY, 0}, {G_OUT_HTOTAL, 2200}, {G_OUT_HACTIVE, 1920}, {G_OUT_HSYNC, 44}, {G_OUT_HBP, 148},
      {G_OUT_HFP, 88},     {G_OUT_VTOTAL, 1125}, {G_OUT_VACTIVE, 1080}, {G_OUT_VSYNC, 5},  {G_OUT_VBP, 36},
      {G_OUT_VFP, 4},      {G_OUT_POLARITY, 0},  {G_OUTPUT_CTRL, 8}};
  EXPECT_EQ(timing, expected);
  const OutputTiming& t = GetUserSetting()->outputTiming[0];
  EXPECT_EQ(t.formatIndex, 10);
  EXPECT_EQ(t.hActive, 1920);
  EXPECT_EQ(t.vActive, 1080);
  EXPECT_EQ(t.rate, 60);
}

TEST_F(OutFormatTest, CustomFormatRunsAtItsOwnClockWithoutVideoCode) {
  UserSetting* u = GetUserSetting();
  u->customWidth = 1366;
  u->customHeight = 768;
  u->customRate = 60;
  OutFmt_Apply(0, kFormatCustom);
  // The expected values come from the computed record, because the blanking is calculated and not
  // listed in the test.
  const CustomTimingRecord& c = VidFmt_GetCustomTiming();
  ASSERT_GT(c.hTotal, 1366);
  ASSERT_GT(c.vTotal, 768);
  // Widened before multiplying, so the product is formed in 64 bits like the values in the
  // message.
  const uint64_t clock = uint64_t(c.hTotal) * c.vTotal * 60;
  EXPECT_EQ(root.readFile(kClockGenNode), clockMessage(clock, clock));
  EXPECT_LT(clock, 100000000u);  // not the 1080p60 clock, which would run this timing at ~124 Hz
  EXPECT_EQ(OutFmt_GetVideoCode(), 0);
  EXPECT_EQ(root.readFile(kOutFile), "124");
  // The preview file stays at format 10 while the output file takes the custom index.
  EXPECT_EQ(root.readFile(kPvwFile), std::string("10\0", 3));
  EXPECT_EQ(reg(kPageGlobal, G_OUT_HTOTAL), c.hTotal);
  EXPECT_EQ(reg(kPageGlobal, G_OUT_VTOTAL), c.vTotal);
  // Compared with the record and not with 1366, as the computed active width need not equal the
  // requested one; the height has to be exactly 768.
  EXPECT_EQ(reg(kPageGlobal, G_OUT_HACTIVE), c.hActive);
  EXPECT_EQ(reg(kPageGlobal, G_OUT_VACTIVE), 768u);
  // The front porch is what is left of the line after the active pixels and hStart, so the parts
  // add up to hTotal.
  EXPECT_EQ(reg(kPageGlobal, G_OUT_HFP), uint32_t(c.hTotal - c.hActive - c.hStart));
  EXPECT_EQ(u->outputTiming[0].hActive, c.hActive);
}

struct ClockCase {
  VideoFormatIndex format;
  uint64_t clock;
  uint8_t code;
};
class OutputClockTable : public VideoFixture, public testing::WithParamInterface<ClockCase> {};

TEST_P(OutputClockTable, ClockAndVideoCode) {
  const ClockCase c = GetParam();
  // Sets the clock alone, without a full apply, so each row checks just the frequency and the code
  // looked up for its format.
  OutFmt_SetPixelClock(c.format);
  EXPECT_EQ(root.readFile(kClockGenNode), clockMessage(c.clock, c.clock));
  EXPECT_EQ(OutFmt_GetVideoCode(), c.code);
}

// An index missing from the table is not an error at this level: it gets the same clock and code
// as 1080p60.
INSTANTIATE_TEST_SUITE_P(Rows, OutputClockTable,
                         testing::Values(ClockCase{4, 74250000, 19}, ClockCase{29, 65000000, 0},
                                         ClockCase{11, 148326750, 16}, ClockCase{70, 158006160, 16},
                                         ClockCase{90, 120849600, 0},
                                         // Not in the table: the first row's values.
                                         ClockCase{0, 148500000, 16}, ClockCase{73, 148500000, 16}));

TEST_F(OutFormatTest, IndexesAboveCustomAreRefused) {
  // A valid format first, so that "unchanged" can be told from values that were never set.
  OutFmt_Apply(0, 4);
  sim.clearLog();
  const std::string clock = root.readFile(kClockGenNode);
  // 125 is the first index above the custom one, 255 the largest a byte holds. Both entry points
  // are tried with each, since either could let one through.
  for (int f : {125, 126, 127, 200, 255}) {
    OutFmt_Apply(0, VideoFormatIndex(f));
    OutFmt_SetFormat(0, VideoFormatIndex(f), 1);
  }
  EXPECT_EQ(root.readFile(kOutFile), std::string("4\0\0", 3));
  EXPECT_EQ(root.readFile(kClockGenNode), clock);
  EXPECT_EQ(OutFmt_GetFormat(0), 4);
  EXPECT_EQ(OutFmt_GetVideoCode(), 19);
  EXPECT_TRUE(registerTransfers().empty());
}

// Custom settings that give no timing (stored one by one, never computed)
// must not reach the output: nothing is programmed and the format stays.
TEST_F(OutFormatTest, CustomFormatWithoutATimingIsRefused) {
  UserSetting* u = GetUserSetting();
  OutFmt_Apply(0, 4);
  const std::string clock = root.readFile(kClockGenNode);
  struct Custom {
    uint32_t width, height, rate;
  };
  // A zero width, a zero rate, and a size whose three values are all set but for which no timing
  // results either.
  for (const Custom c : {Custom{0, 768, 60}, Custom{1366, 768, 0}, Custom{2560, 1600, 60}}) {
    u->customWidth = c.width;
    u->customHeight = c.height;
    u->customRate = c.rate;
    // Cleared in each round, so the check for no transfers covers this setting alone and leaves
    // out the 720p apply above.
    sim.clearLog();
    capture();
    OutFmt_Apply(0, kFormatCustom);
    OutFmt_SetFormat(0, kFormatCustom, 1);
    EXPECT_TRUE(printedLine("has no timing")) << c.width << "x" << c.height << "x" << c.rate;
    EXPECT_EQ(OutFmt_GetFormat(0), 4);
    // 1280 is the width of format 4, so a refused custom width has not leaked into the stored
    // timing.
    EXPECT_EQ(u->outputTiming[0].hActive, 1280);
    EXPECT_EQ(root.readFile(kOutFile), std::string("4\0\0", 3));
    EXPECT_EQ(root.readFile(kClockGenNode), clock);
    EXPECT_TRUE(registerTransfers().empty());
  }
}

TEST_F(OutFormatTest, PanesOffUntilThreeSecondsAfter) {
  // Both panes are on beforehand; otherwise finding them off would prove nothing.
  sim.setReg(FpgaAddr(6, P_CTRL), 1);
  sim.setReg(FpgaAddr(7, P_CTRL), 1);
  OutFmt_Apply(0, 10);
  EXPECT_EQ(reg(6, P_CTRL) & 1, 0u);
  EXPECT_EQ(reg(7, P_CTRL) & 1, 0u);
  const SimTransfer first = registerTransfers().front();
  EXPECT_EQ(first.address, FpgaAddr(6, P_CTRL)) << "the panes go off before anything else";
  // Stops one millisecond short of the delay; the single one added below then has to bring both
  // panes back.
  runTimersAfter(kPanesBackMs - 1);
  EXPECT_EQ(reg(6, P_CTRL) & 1, 0u);
  runTimersAfter(1);
  EXPECT_EQ(reg(6, P_CTRL) & 1, 1u);
  EXPECT_EQ(reg(7, P_CTRL) & 1, 1u);
}

TEST_F(OutFormatTest, SameFormatRewritesFilesButKeepsThePreset) {
  OutFmt_Apply(0, 4);
  // A reference into the live setting, so the checks below see what each apply does to it.
  LayerRecord& layer = GetViewSetting()->pstLayer[0];
  layer.windowX = 100;
  layer.windowWidth = 640;
  // The files are spoiled on purpose: finding them right again shows that they are rewritten even
  // when the format stays the same.
  root.writeFile(kOutFile, "xx");
  root.writeFile(kPvwFile, "");
  OutFmt_Apply(0, 4);
  EXPECT_EQ(layer.windowX, 100);
  EXPECT_EQ(layer.windowWidth, 640);
  EXPECT_EQ(root.readFile(kOutFile), std::string("4\0\0", 3));
  EXPECT_EQ(root.readFile(kPvwFile), std::string("10\0", 3));

  // A changed format re-lays every preset layer over the whole output.
  OutFmt_Apply(0, 2);
  // The moved 640-wide window is replaced by the full 1280x720 of format 2.
  EXPECT_EQ(layer.windowX, 0);
  EXPECT_EQ(layer.windowWidth, 1280);
  EXPECT_EQ(layer.windowHeight, 720);
  EXPECT_EQ(GetUserSetting()->pgmOverlay.logoX, 0);
}

TEST_F(OutFormatTest, UnopenedClockNodeIsReportedAndSkipped) {
  ClockGen_Close();
  root.writeFile(kClockGenNode, "");
  // Removes the node from the test's file tree, so opening it fails.
  std::remove((root.root() + kClockGenNode).c_str());
  capture();
  ClockGen_Init(0);
  EXPECT_TRUE(printedLine("can't open idt device\r\n"));
  capture();
  OutFmt_Apply(0, 4);
  EXPECT_TRUE(printedLine("write failed,null device\r\n"));
  // The failed write must not create a plain file in place of the missing device node.
  EXPECT_FALSE(root.exists(kClockGenNode));
  // The missing clock does not stop the apply: the video code, the format file and the FPGA timing
  // still follow.
  EXPECT_EQ(OutFmt_GetVideoCode(), 19);
  EXPECT_EQ(root.readFile(kOutFile), std::string("4\0\0", 3));
  EXPECT_EQ(reg(kPageGlobal, G_OUT_HACTIVE), 1280u);
}

}  // namespace
