// Colour-stage coefficients against worked values, the stage flag, and the
// two power-on steps.
#include "colour_stage.h"

#include <gtest/gtest.h>

#include "input_signal.h"
#include "video_fixture.h"

namespace {

// The base SetUp runs first, and output is captured from then on so that the tests can look for
// printed lines. Input n lives on register page n + 1, so coef(2, 9) reads page 3 at P_CSC_COEF +
// 9.
class ColourStageTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    capture();
  }
  uint32_t coef(int input, int k) { return reg(input + 1, P_CSC_COEF + k); }
  InputCfg& cfg(int n) { return GetUserSetting()->inputCfg[n]; }
};

// Brightness moves only coefficient 9, red gain only coefficient 0. Saturation scales 2, 4, 5 and
// 7: at 100 the 719 becomes 1439, while 2425 and 2858 would pass the limit and stop at 4095. Red
// gain 255 gives 1023 * 255 / 128 = 2038.
struct Golden {
  const char* what;
  uint8_t brightness, contrast, saturation, red, green, blue;
  uint32_t coef[13];
};

// Brightness, contrast and saturation 0-100, gains 128 = unity.
const Golden kGolden[] = {
    {"defaults", 50, 50, 50, 128, 128, 128, {1023, 0, 2425, 1023, 287, 719, 1023, 2858, 0, 512, 512, 512, 512}},
    {"contrast 100 maps to 67",
     50,
     100,
     50,
     128,
     128,
     128,
     {1370, 0, 3250, 1370, 385, 964, 1370, 3829, 0, 512, 512, 512, 512}},
    {"saturation 100 clamps at 4095",
     50,
     50,
     100,
     128,
     128,
     128,
     {1023, 0, 4095, 1023, 575, 1439, 1023, 4095, 0, 512, 512, 512, 512}},
    {"red gain 0", 50, 50, 50, 0, 128, 128, {0, 0, 2425, 1023, 287, 719, 1023, 2858, 0, 512, 512, 512, 512}},
    {"red gain 255", 50, 50, 50, 255, 128, 128, {2038, 0, 2425, 1023, 287, 719, 1023, 2858, 0, 512, 512, 512, 512}},
    {"brightness 0", 0, 50, 50, 128, 128, 128, {1023, 0, 2425, 1023, 287, 719, 1023, 2858, 0, 0, 512, 512, 512}},
    {"brightness 100", 100, 50, 50, 128, 128, 128, {1023, 0, 2425, 1023, 287, 719, 1023, 2858, 0, 1024, 512, 512, 512}},
    {"everything 0", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 512, 512, 512}},
};

// The rows run one after another on input 2 without a reset, so a coefficient that is not
// rewritten keeps the value of the row before and fails.
TEST_F(ColourStageTest, CoefficientsFromThePictureSettings) {
  for (const Golden& g : kGolden) {
    InputCfg& c = cfg(2);
    c.pictureAdjust[0] = g.brightness;
    c.pictureAdjust[1] = g.contrast;
    c.pictureAdjust[3] = g.saturation;
    c.colourGain[0] = g.red;
    c.colourGain[1] = g.green;
    c.colourGain[2] = g.blue;
    Color_ApplyInput(2);
    for (int k = 0; k < kColourCoefficients; ++k) EXPECT_EQ(coef(2, k), g.coef[k]) << g.what << ", coefficient " << k;
  }
  // 0x3ff, 0x0 and 0x979 are 1023, 0 and 2425, the first three coefficients of the default row.
  EXPECT_TRUE(printedLine("coef11 = 0x3ff,coef12 = 0x0,coef13 = 0x979\r\n"));
  EXPECT_TRUE(printedLine("layer=2,fhal bri=512, brightness = 50\r\n"));
}

// The lower half is squeezed into 25-50 and the upper half into 50-67, with 50 unchanged. 0 and 1
// both give 25, while 51 already gives 51, so the first step above the middle is not lost.
TEST_F(ColourStageTest, ContrastMapping) {
  const int cases[][2] = {{0, 25}, {1, 25}, {50, 50}, {51, 51}, {53, 52}, {100, 67}};
  for (const auto& c : cases) EXPECT_EQ(Color_MapContrast(c[0]), c[1]) << c[0];
}

TEST_F(ColourStageTest, StageFlagIsStoredAndWritten) {
  Color_SetStageOn(4, 1);
  EXPECT_EQ(Color_GetStageOn(4), 1);
  EXPECT_EQ(reg(5, P_INPUT_CTRL) & 1, 1u);
  Color_SetStageOn(4, 0);
  EXPECT_EQ(cfg(4).colourStageOn, 0);
  EXPECT_EQ(reg(5, P_INPUT_CTRL) & 1, 0u);
}

// Both ends of the range are tried, and even a read would fail the test, because the transfer log
// must stay empty.
TEST_F(ColourStageTest, InputsOutsideTheFiveAreRefused) {
  Color_ApplyInput(5);
  Color_SetStageOn(5, 1);
  Color_SetOffsets(-1, 1, 2, 3);
  EXPECT_TRUE(registerTransfers().empty());
  EXPECT_TRUE(printedLine("Color_ApplyInput: input 5 refused"));
}

TEST_F(ColourStageTest, PowerOnStepZeroSetsThePortsAndForgetsTheFormats) {
  cfg(1).sourceSelect = 1;
  cfg(3).sourceType = 3;  // stale: the port choice says HDMI
  GetUserSetting()->inputTiming[6].formatIndex = 10;
  // Starting from all ones shows that stale select bits are cleared: only bit 1, for input 1, is
  // left.
  sim.setReg(FpgaAddr(kPageGlobal, G_INPUT_SELECT), 0xFFFFFFFF);
  ColourStage_Init(0);
  EXPECT_EQ(reg(kPageGlobal, G_INPUT_SELECT), 0x2u);
  EXPECT_EQ(cfg(1).sourceType, 3);
  EXPECT_EQ(cfg(3).sourceType, 2);
  for (int p = 0; p < kSignalPorts; ++p) {
    EXPECT_EQ(GetUserSetting()->inputTiming[p].formatIndex, 127) << p;
    EXPECT_EQ(GetUserSetting()->inputTiming[p].hActive, 0) << p;
  }
  EXPECT_TRUE(printedLine("---init--inr_port=1 ,src_index = 6,port_type=1\r\n"));
}

TEST_F(ColourStageTest, PowerOnStepOneAppliesEveryInput) {
  for (int n = 0; n < 5; ++n) {
    cfg(n).pictureAdjust[0] = uint8_t(10 * n);
    // Any non-zero flag counts as on; the 7 must come back from the settings as 1.
    cfg(n).colourStageOn = n % 2 ? 7 : 0;
  }
  ColourStage_Init(1);
  for (int n = 0; n < 5; ++n) {
    // Rounded to nearest: brightness 30 gives (30720 + 50) / 100 = 307.
    EXPECT_EQ(coef(n, 9), uint32_t((10 * n * 1024 + 50) / 100)) << n;
    EXPECT_EQ(coef(n, 0), 1023u) << n;
    EXPECT_EQ(reg(n + 1, P_INPUT_CTRL) & 1, n % 2 ? 1u : 0u) << n;
    EXPECT_EQ(cfg(n).colourStageOn, n % 2 ? 1 : 0) << n;
  }
}

}  // namespace
