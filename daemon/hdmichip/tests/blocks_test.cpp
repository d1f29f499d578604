// The input chips' processing block (scaler, colour converter) and parallel
// output against the simulated chips, and the converter's coefficients
// decoded from their fixed-point layout.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "av_core.h"
#include "chip_fixture.h"
#include "gsv2k11_csc.h"
#include "gsv_board.h"

namespace {

// The 24 bytes as the chip applies them: out = M * in + offset.
struct Matrix {
  double m[3][3], o[3];
};
Matrix decode(const uint8_t* b) {
  Matrix x{};
  const int scale = (b[0] >> 5) & 3;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      int v = (b[(r * 4 + c) * 2] & 0x1F) << 8 | b[(r * 4 + c) * 2 + 1];
      if (v & 0x1000) v -= 0x2000;  // 13-bit two's complement
      if (c < 3)
        x.m[r][c] = v * double(1 << scale) / 4096;
      else
        x.o[r] = v / 8.0;
    }
  return x;
}
std::array<double, 3> convert(const Matrix& x, std::array<double, 3> in) {
  std::array<double, 3> out{};
  for (int r = 0; r < 3; ++r) out[r] = x.m[r][0] * in[0] + x.m[r][1] * in[1] + x.m[r][2] * in[2] + x.o[r];
  return out;
}

struct Pixel {
  uint8_t in, out;  // normalised colorimetry codes
  std::array<double, 3> from, to;
  const char* what;
};

// Reference colours, R G B or Y Cb Cr as 8-bit codes.
const Pixel kPixels[] = {
    {71, 128, {235, 128, 128}, {255, 255, 255}, "BT.709 white to RGB full"},
    {71, 128, {16, 128, 128}, {0, 0, 0}, "BT.709 black to RGB full"},
    {71, 128, {63, 102, 240}, {255, 0, 0}, "BT.709 red to RGB full"},
    {67, 128, {81, 90, 240}, {255, 0, 0}, "BT.601 red to RGB full"},
    {67, 64, {235, 128, 128}, {235, 235, 235}, "BT.601 white to RGB limited"},
    {128, 71, {0, 0, 255}, {32, 240, 118}, "RGB full blue to BT.709"},
    {128, 67, {0, 255, 0}, {145, 54, 34}, "RGB full green to BT.601"},
    {64, 71, {16, 16, 16}, {16, 128, 128}, "RGB limited black to BT.709"},
    {67, 71, {81, 90, 240}, {63, 102, 240}, "BT.601 red to BT.709"},
    {71, 67, {63, 102, 240}, {81, 90, 240}, "BT.709 red to BT.601"},
    {128, 64, {255, 0, 128}, {235, 16, 126}, "RGB full to limited"},
    {64, 128, {235, 16, 126}, {255, 0, 128}, "RGB limited to full"},
};

TEST(ColourCoefficients, EachPairConvertsReferenceColoursWithinOneCode) {
  for (const Pixel& p : kPixels) {
    const gsv2k11::CscEntry* e = gsv2k11::FindCsc(p.in, p.out);
    ASSERT_NE(e, nullptr) << p.what;
    const auto got = convert(decode(e->bytes), p.from);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], p.to[i], 1.5) << p.what << " channel " << i;
  }
  EXPECT_EQ(gsv2k11::FindCsc(71, 71), nullptr);  // no such pair: the caller bypasses
  EXPECT_EQ(gsv2k11::FindCsc(130, 128), nullptr);
}

class Blocks : public ChipFixture {
 protected:
  void stableInput(int n, const std::string& what) {
    source(n, what);
    start();
    ASSERT_TRUE(roundsUntil([&] { return plugRx(n) == PlugRxStable; }, 80)) << what;
    rounds(3);
  }
  int writesTo(int chip, uint8_t page, uint8_t reg) {
    int n = 0;
    for (const SimRequest& r : requests(chip))
      n += r.write && r.page == page && reg >= r.reg && reg < r.reg + int(r.data.size());
    return n;
  }
};

TEST_F(Blocks, FourKInputIsScaledToTheSameRateIn1080p) {
  stableInput(0, "2160p60");  // VIC 97, 594 MHz: above the parallel output's 180
  EXPECT_EQ(AvCoreRouteCurrent(GsvBoard_Device(0)), 6);
  EXPECT_EQ(out_->count("New Route: Rx1-Scaler-LogicVideoTx"), 1);
  EXPECT_EQ(sim_->reg(0, 0x12, 0x66), 97);
  EXPECT_EQ(port(0, kInScaler)->scaler->outVic, 16);
  EXPECT_EQ(sim_->reg(0, 0x01, 0x01) & 7, 3);
  EXPECT_EQ(sim_->reg(0, 0x01, 0x04) & 0x70, 0x20);  // the parallel output takes the processing block
  EXPECT_EQ(sim_->reg(0, 0x12, 0x82) & 7, 0);        // a coded scale, not free scaling
}

// The interlaced 1080-line input taken through the scaler by hand (the
// router sends it straight on): de-interlaced to 1080p50, and the same code
// again writes nothing.
TEST_F(Blocks, InterlacedInputIsDeinterlacedAndTheSameCodeIsNotWrittenAgain) {
  stableInput(1, "1080i50");
  AvPort* rx = port(1, kInRx);
  AvPort* scaler = port(1, kInScaler);
  ASSERT_EQ(rx->video->vic, 20);
  ASSERT_EQ(AvCoreConnect(rx, scaler, 0), 0);
  ASSERT_EQ(AvCoreConnect(scaler, port(1, kInVideoOut), 0), 0);
  AvCoreScalerUpdate(scaler);
  EXPECT_EQ(sim_->reg(1, 0x12, 0x66), 31);
  EXPECT_EQ(scaler->scaler->outVic, 31);
  EXPECT_EQ(sim_->reg(1, 0x01, 0x01) & 7, 4);
  const int code = writesTo(1, 0x12, 0x66), mode = writesTo(1, 0x01, 0x01);
  AvCoreScalerUpdate(scaler);
  EXPECT_EQ(writesTo(1, 0x12, 0x66), code);
  EXPECT_EQ(writesTo(1, 0x01, 0x01), mode);
}

TEST_F(Blocks, YcbcrBt709IntoTheRgbBusLoadsItsCoefficients) {
  stableInput(2, "1080p60 ycbcr444 bt709");
  ASSERT_EQ(AvCoreRouteCurrent(GsvBoard_Device(2)), 5);
  const AvColorInfo& c = *port(2, kInColor)->color;
  EXPECT_EQ(c.inColorimetry, 2u);  // BT.709, normalised to 71 by the converter
  EXPECT_EQ(c.outColorimetry, 128u);
  EXPECT_EQ(sim_->reg(2, 0x01, 0x01) & 0x08, 0);  // converting, not bypassed
  uint8_t b[24];
  for (int i = 0; i < 24; ++i) b[i] = sim_->reg(2, 0x12, uint8_t(0x20 + i));
  const auto white = convert(decode(b), {235, 128, 128});
  const auto red = convert(decode(b), {63, 102, 240});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(white[i], 255, 1.5);
  EXPECT_NEAR(red[0], 255, 1.5);
  EXPECT_NEAR(red[1], 0, 1.5);
  EXPECT_NEAR(red[2], 0, 1.5);
  EXPECT_EQ(sim_->reg(2, 0x12, 0x38) & 3, (b[0] >> 5) & 3);
  const int loads = writesTo(2, 0x12, 0x20);
  rounds(5);
  EXPECT_EQ(writesTo(2, 0x12, 0x20), loads);  // unchanged coefficients are not written again
}

TEST_F(Blocks, RgbFullRangeThroughColourIsBypassed) {
  stableInput(3, "1080p60 quant 0");  // HDMI RGB with the range left at its default
  ASSERT_EQ(AvCoreRouteCurrent(GsvBoard_Device(3)), 5);
  EXPECT_EQ(sim_->reg(3, 0x01, 0x01) & 0x08, 0x08);
  EXPECT_EQ(writesTo(3, 0x12, 0x20), 0);
}

TEST_F(Blocks, RisingParallelLockResetsTheOutputInterfaceOnce) {
  stableInput(4, "1080p60");
  std::vector<uint8_t> resets;
  for (const SimRequest& r : requests(4))
    if (r.write && r.page == 0x14 && r.reg == 0x02) resets.push_back(r.data[0]);
  EXPECT_EQ(resets, (std::vector<uint8_t>{0x80, 0xC0, 0xE0, 0x00}));
  EXPECT_EQ(out_->count("Port 32: Reset Tx PAR Interface"), 1);
  EXPECT_EQ(port(4, kInVideoOut)->busOut->ready, 1);
  // The parallel output was programmed once for the board's bus format.
  EXPECT_EQ(sim_->reg(4, 0x14, 0x60), 0x01);
  EXPECT_EQ(sim_->reg(4, 0x14, 0x61), 0x02);
  EXPECT_EQ(sim_->reg(4, 0x14, 0x62), 0x00);
  EXPECT_EQ(sim_->reg(4, 0x14, 0x00) & 1, 1);
  // Losing the source drops the ready flag; the next lock resets again.
  source(4, "off");
  ASSERT_TRUE(roundsUntil([&] { return port(4, kInVideoOut)->busOut->ready == 0; }, 10));
  source(4, "1080p60");
  ASSERT_TRUE(roundsUntil([&] { return port(4, kInVideoOut)->busOut->ready == 1; }, 80));
  EXPECT_EQ(out_->count("Port 32: Reset Tx PAR Interface"), 2);
}

}  // namespace
