// Layers: fades, placement and scaler golden values, the bank rule, the
// feather registers, and what signal and format changes do to the layers.
#include "layers.h"

#include <gtest/gtest.h>

#include "fpga_regs.h"
#include "video_fixture.h"

namespace {

// Checks layer placement, fades, bank paging and feathering by the values that reach the simulated
// FPGA registers. A typical test gives an input a format, fills a layer record, runs a layer call
// and reads back the page that layer occupies. The format has to be set before the call, because
// crop and scale factors are worked out from it. Log checks depend on clearLog() coming just
// before the step they measure, and printed lines on capture() coming before the call that prints.
class LayersTest : public VideoFixture {
 protected:
  // Arguments run source, crop, then window. The casts keep the low 16 bits, so a window x of -100
  // becomes 65436, the pattern the negative window test relies on.
  LayerRecord record(int source, int cx, int cy, int cw, int ch, int wx, int wy, int ww, int wh) {
    LayerRecord r{};
    r.source = uint8_t(source);
    r.cropX = uint16_t(cx);
    r.cropY = uint16_t(cy);
    r.cropWidth = uint16_t(cw);
    r.cropHeight = uint16_t(ch);
    r.windowX = uint16_t(wx);
    r.windowY = uint16_t(wy);
    r.windowWidth = uint16_t(ww);
    r.windowHeight = uint16_t(wh);
    r.on = 1;
    return r;
  }
  // Returns 0 when no row matches, but 0 is also a valid row index, so the caller has to rule it
  // out before using the result.
  static VideoFormatIndex firstFormat(bool (*is)(VideoFormatIndex)) {
    for (int f = 0; f < kVideoFormatRows; ++f)
      if (is(VideoFormatIndex(f))) return VideoFormatIndex(f);
    return 0;
  }
};

TEST_F(LayersTest, FadeOnWritesStepsOfThreeOneMillisecondApart) {
  // The layer must start off, since a fade to the state it already has returns 0 and writes
  // nothing.
  sim.setReg(FpgaAddr(9, P_CTRL), 0);
  EXPECT_EQ(Layer_SetOnOffFade(1, 1, 1), 1);
  const auto alpha = writesOf(9, P_ALPHA);
  ASSERT_EQ(alpha.size(), 86u);
  // Steps of three from 0 give 3, 6 and so on to 255 after 85 writes. Full opacity is 256, which
  // is no multiple of three, so an 86th write has to finish the fade.
  for (size_t k = 0; k < 85; ++k) EXPECT_EQ(alpha[k].value, 3 * (k + 1));
  EXPECT_EQ(alpha.back().value, 256u);
  for (size_t k = 1; k < alpha.size(); ++k) EXPECT_EQ(alpha[k].tick - alpha[k - 1].tick, 1u);
  EXPECT_EQ(reg(9, P_CTRL) & 1, 1u);
  // The layer went on before the first visible step.
  EXPECT_LT(writesOf(9, P_CTRL).front().tick, alpha.front().tick + 1);

  sim.clearLog();
  EXPECT_EQ(Layer_SetOnOffFade(1, 1, 1), 0);      // already on: left alone
  EXPECT_TRUE(registerTransfers().size() == 1u);  // the one read of P_CTRL

  sim.clearLog();
  EXPECT_EQ(Layer_SetOnOffFade(1, 0, 1), 1);
  const auto down = writesOf(9, P_ALPHA);
  // Going down, 256 - 3 = 253 comes first. Further threes would reach 1 and then pass below zero,
  // so the exact 0 at the end is checked too.
  EXPECT_EQ(down.front().value, 253u);
  EXPECT_EQ(down.back().value, 0u);
  EXPECT_EQ(reg(9, P_CTRL) & 1, 0u);
  // The enable bit may not drop before the last alpha write, or the layer would vanish in the
  // middle of its fade.
  EXPECT_GT(writesOf(9, P_CTRL).back().tick, down.back().tick - 1);
}

TEST_F(LayersTest, InterlacedInputGoldenScaler) {
  setInputFormat(0, 38);  // 1920x1080x60i, measured per field
  LayerRecord r = record(0, 0, 0, 1920, 1080, 0, 0, 1920, 1080);
  capture();
  Layer_Place(8, &r);
  EXPECT_EQ(r.cropHeight, 1080) << "the crop is kept in frame lines";
  EXPECT_EQ(reg(8, P_SRC_SIZE), 1920u << 16 | 540u);
  EXPECT_EQ(reg(8, P_CTRL) & 0x100, 0x100u);
  EXPECT_EQ(reg(8, P_SCL_MID_SIZE), 1920u << 16 | 540u);
  // Factors are fixed point with 65536 as 1.0. A plain ratio of field lines to window lines would
  // give 540 * 65536 / 1080 = 32768, but an interlaced source must not count the missing field as
  // enlargement.
  EXPECT_EQ(reg(8, P_SCL_VUP), 65536u);
  EXPECT_EQ(reg(8, P_SCL_VDOWN), 65536u);
  EXPECT_EQ(reg(8, P_SCL_HUP), 65536u);
  EXPECT_EQ(reg(8, P_SCL_TAPS), 96u);
  EXPECT_EQ(reg(8, P_STATUS) & 2, 0u) << "hold released";
  EXPECT_TRUE(printedLine("layer=8, fpga_layer=8\r\n"));
}

TEST_F(LayersTest, UhdCropsAndScaleFactors) {
  const VideoFormatIndex f4096 = firstFormat(VidFmt_IsUhd4096), f3840 = firstFormat(VidFmt_IsUhd3840);
  ASSERT_NE(f4096, 0);
  setInputFormat(1, f4096);
  LayerRecord r = record(1, 0, 0, 4096, 2160, 0, 0, 1920, 1080);
  Layer_Place(9, &r);
  // The 4096 wide input is not simply halved to 2048: the full crop must come out as 1920x1080,
  // which then fills the window at its own size.
  EXPECT_EQ(reg(9, P_SRC_SIZE), 1920u << 16 | 1080u);
  // Integer division rounds 1920 / 21 up: 1940 / 21 gives 92. The interlaced test expects 96 for
  // the same width.
  EXPECT_EQ(reg(9, P_SCL_TAPS), (1920u + 20) / 21);
  EXPECT_EQ(reg(9, P_CTRL) & 0x100, 0u);

  setInputFormat(2, f3840);
  r = record(2, 1920, 1080, 1920, 1080, 960, 540, 960, 540);
  Layer_Place(10, &r);
  // For a 3840 wide input both crop position and size are halved, so the lower right quarter
  // starts at 960,540 and fits its 960x540 window at 1.0.
  EXPECT_EQ(reg(10, P_SRC_POS), 960u << 16 | 540u);
  EXPECT_EQ(reg(10, P_SRC_SIZE), 960u << 16 | 540u);
  EXPECT_EQ(reg(10, P_SCL_MID_SIZE), 960u << 16 | 540u);
  EXPECT_EQ(reg(10, P_SCL_HUP), 65536u);
  EXPECT_EQ(reg(10, P_SCL_DST_POS), 960u << 16 | 540u);
  EXPECT_EQ(reg(10, P_SCL_DST_SIZE), 960u << 16 | 540u);
}

TEST_F(LayersTest, DownscaleAndNegativeWindow) {
  setInputFormat(0, 10);
  LayerRecord r = record(0, 0, 0, 1920, 1080, -100, -50, 640, 360);
  Layer_Place(8, &r);
  // The halves are added, not joined: -100 is 0xFF9C, and adding -50 borrows one from it, leaving
  // 0xFF9B above 0xFFCE.
  EXPECT_EQ(reg(8, P_WIN_POS), 0xFF9BFFCEu);  // (-100 << 16) + -50
  EXPECT_EQ(reg(8, P_SCL_DST_POS), 0u) << "negative positions read as 0 on both axes";
  EXPECT_EQ(reg(8, P_SCL_MID_SIZE), 640u << 16 | 360u);
  // Shrinking uses source over window, here 3.0 or 196608, while the enlarging factor stays at
  // 1.0.
  EXPECT_EQ(reg(8, P_SCL_HDOWN), 1920u * 65536 / 640);
  EXPECT_EQ(reg(8, P_SCL_VDOWN), 1080u * 65536 / 360);
  EXPECT_EQ(reg(8, P_SCL_VUP), 65536u);

  // A crop wider than the input is cut to it in the record itself.
  setInputFormat(0, 2);  // 1280x720
  // The width is cut to 1280 first, which leaves no room for an offset, so x falls from 100 to 0.
  r = record(0, 100, 50, 1920, 1080, 0, 0, 1920, 1080);
  Layer_Place(8, &r);
  EXPECT_EQ(r.cropWidth, 1280);
  EXPECT_EQ(r.cropX, 0);
  EXPECT_EQ(r.cropHeight, 720);
  EXPECT_EQ(reg(8, P_SCL_HUP), 1280u * 65536 / 1920);
}

TEST_F(LayersTest, LayerNeverReadyIsPlacedAfterTheWait) {
  setInputFormat(0, 10);
  sim.setLayerReady(8, false);
  const uint32_t before = GetSysTick();
  LayerRecord r = record(0, 0, 0, 1920, 1080, 0, 0, 1920, 1080);
  Layer_Place(8, &r);
  // The wait for the layer is bounded at 200 ms, and placement then goes ahead, so a chip that
  // never reports ready cannot stall the caller.
  EXPECT_EQ(GetSysTick() - before, 200u);
  EXPECT_EQ(reg(8, P_SRC_SIZE), 1920u << 16 | 1080u);
}

// Each bank holds two pages, 8 and 9 or 10 and 11. Programme and preset sit on opposite banks, so
// with bank A on programme, preset layer 1 is on page 11.
struct BankCase {
  bool bank_a;
  int preset_page_1, programme_page_0;
};
class BankRule : public VideoFixture, public testing::WithParamInterface<BankCase> {};

TEST_P(BankRule, PagesAndSourceFields) {
  const BankCase c = GetParam();
  sim.setReg(FpgaAddr(0, G_TAKE_STATUS), c.bank_a ? 2 : 0);
  EXPECT_EQ(PstLayer_Page(1), c.preset_page_1);
  // Only PstLayer_Page has run since the register was set, so the lookup itself must bring the
  // stored swap flag into line.
  EXPECT_EQ(GetUserSetting()->layerPageSwap, c.bank_a ? 1 : 0);
  EXPECT_EQ(PgmLayer_Page(0), c.programme_page_0);
  sim.setReg(FpgaAddr(0, G_LAYER_SOURCE), 0);
  PstLayer_SetFpgaSource(1, 3);
  // Each page has a four-bit source field, counted from page 8: page 11 gives 3 << 12, page 9
  // gives 3 << 4.
  EXPECT_EQ(reg(0, G_LAYER_SOURCE), 3u << (4 * (c.preset_page_1 - 8)));
  sim.clearLog();
  PstLayer_SetFpgaSource(1, 3);  // unchanged: not written again
  EXPECT_TRUE(writesOf(0, G_LAYER_SOURCE).empty());
}

INSTANTIATE_TEST_SUITE_P(Banks, BankRule, testing::Values(BankCase{true, 11, 8}, BankCase{false, 9, 10}));

TEST_F(LayersTest, ProgrammeSourceChangeSwitchesTheLayerOffFirst) {
  sim.setReg(FpgaAddr(0, G_TAKE_STATUS), 0);  // programme on bank B: layer 0 on page 10
  sim.setReg(FpgaAddr(10, P_CTRL), 1);
  sim.setReg(FpgaAddr(0, G_LAYER_SOURCE), 0);
  PgmLayer_SetFpgaSource(0, 4, 0);
  const auto ctrl = writesOf(10, P_CTRL), source = writesOf(0, G_LAYER_SOURCE);
  ASSERT_EQ(ctrl.size(), 1u);
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(reg(10, P_CTRL) & 1, 0u);
  EXPECT_EQ(source[0].value, 4u << 8);
}

TEST_F(LayersTest, FeatherRegisters) {
  const int page = PstLayer_Page(1);
  Feather_SetWidth(700);
  Feather_SetPosition(30);
  EXPECT_TRUE(writesTo(page).empty()) << "the feather is off: settings only";
  capture();
  Feather_Program(0);
  // The slope is 0x40000 / 700 = 374, rounded down, under the enable bit.
  EXPECT_EQ(reg(page, P_FEATHER), 0x80000000u + 374);
  // The start is 3000 * 30 / 100 = 900 in the low half; the end, 900 + 700 = 1600, is in the high
  // half.
  EXPECT_EQ(reg(page, P_FEATHER_POS), (1600u << 16) + 900);
  EXPECT_TRUE(printedLine("33feather reg=0x906,reg_data=0x80000176\r\n"));

  GetViewSetting()->pstOverlay.featherMode = 1;
  capture();
  Feather_Program(0);
  EXPECT_EQ(reg(page, P_FEATHER), 0xC0000000u + 374);
  EXPECT_TRUE(printedLine("22feather reg=0x907"));
}

// The end of the feather lies its width after the start, in the register's
// two 16-bit halves, however large the stored position.
TEST_F(LayersTest, FeatherPositionStaysInItsHalfOfTheRegister) {
  const int page = PstLayer_Page(1);
  OverlayBlock& o = GetViewSetting()->pstOverlay;
  o.featherWidth = 700;
  // At 2184 the start, 65520, still fits 16 bits but the end wraps to 684. At 5000 the start
  // itself wraps, from 150000 to 18928, and must not spill into the end's half.
  for (uint16_t percent : {30, 100, 2184, 5000, 65535}) {
    o.featherPosition[0] = percent;
    Feather_Program(0);
    const uint32_t value = reg(page, P_FEATHER_POS);
    const uint16_t start = uint16_t(3000u * percent / 100);
    EXPECT_EQ(value & 0xFFFF, start) << percent;
    EXPECT_EQ(value >> 16, uint16_t(start + 700)) << percent;
  }
}

TEST_F(LayersTest, NarrowFeatherHasNoSlope) {
  const int page = PstLayer_Page(1);
  // Width 0 cannot be divided by, and 0x40000 / 4 = 65536 no longer fits 16 bits. Width 5 is the
  // first with a slope, 52428.
  for (int width : {0, 1, 3, 4}) {
    GetViewSetting()->pstOverlay.featherWidth = uint16_t(width);
    Feather_Program(0);
    EXPECT_EQ(reg(page, P_FEATHER), 0x80000000u) << width;
  }
  GetViewSetting()->pstOverlay.featherWidth = 5;
  Feather_Program(0);
  EXPECT_EQ(reg(page, P_FEATHER), 0x80000000u + 0x40000 / 5);
}

TEST_F(LayersTest, FeatherOnLaysBothPresetLayersFullAndPrograms) {
  ViewSetting* v = GetViewSetting();
  // A narrowed window makes the full-size layout visible as a change.
  v->pstLayer[1].windowWidth = 320;
  v->pstOverlay.pipMode = 0;
  Feather_SetOnOff(1);
  EXPECT_EQ(v->pstOverlay.pipMode, 18);
  EXPECT_EQ(v->pstOverlay.pipByte, 1);
  EXPECT_EQ(v->pstLayer[1].windowWidth, 1920);
  EXPECT_EQ(reg(PstLayer_Page(1), P_FEATHER), 0x80000000u + 374);
  Feather_SetOnOff(0);
  EXPECT_EQ(reg(PstLayer_Page(1), P_FEATHER), 0u);
}

TEST_F(LayersTest, InputWithoutSignalSwitchesItsLayersOff) {
  ViewSetting* v = GetViewSetting();
  v->pstLayer[0].source = 2;
  v->pstLayer[0].on = 1;
  const int page = PstLayer_Page(0);
  sim.setReg(FpgaAddr(page, P_CTRL), 1);
  setInputFormat(2, 127);
  capture();
  resetInputFormat(2);
  EXPECT_EQ(v->pstLayer[0].on, 0);
  EXPECT_EQ(reg(page, P_CTRL) & 1, 0u);
  EXPECT_TRUE(printedLine("-------resetInputFormat inter_port=2,format=127\r\n"));

  // Signal back with a new format: the crop is the whole input again and the
  // layer is placed and on.
  setInputFormat(2, 2);  // 1280x720
  // 4096x2160 stands for the whole input, and the reset has to cut it to the real 1280x720.
  GetUserSetting()->inputCfg[2].cropWidth = 4096;
  GetUserSetting()->inputCfg[2].cropHeight = 2160;
  resetInputFormat(2);
  EXPECT_EQ(v->pstLayer[0].on, 1);
  EXPECT_EQ(v->pstLayer[0].cropWidth, 1280);
  EXPECT_EQ(v->pstLayer[0].cropHeight, 720);
  EXPECT_EQ(reg(page, P_CTRL) & 1, 1u);
  EXPECT_EQ(reg(page, P_SRC_SIZE), 1280u << 16 | 720u);
}

TEST_F(LayersTest, NewSourceWithoutSignalLeavesThePresetLayerOff) {
  UserSetting* u = GetUserSetting();
  u->workMode = 0;                            // direct: the change goes to the programme at once
  GetViewSetting()->pstOverlay.pipMode = 18;  // both layers shown
  setInputFormat(3, 127);
  PstLayer_SetSource(1, 8);  // input 8 mod 5
  EXPECT_EQ(GetViewSetting()->pstLayer[1].source, 3);
  EXPECT_EQ(GetViewSetting()->pstLayer[1].on, 0);
  EXPECT_EQ(u->pgmLayer[1].source, 3);
  EXPECT_EQ(u->pgmLayer[1].on, 0);
  EXPECT_EQ(reg(PgmLayer_Page(1), P_CTRL) & 1, 0u);

  setInputFormat(3, 10);
  PstLayer_SetSource(1, 3);
  EXPECT_EQ(u->pgmLayer[1].on, 1);
  EXPECT_EQ(reg(PgmLayer_Page(1), P_CTRL) & 1, 1u);
  EXPECT_EQ(FPGA_GetLayerSource(PgmLayer_Page(1) - 8), 3);
}

TEST_F(LayersTest, AppliedWindowIsPlacedAndItsCropRemembered) {
  setInputFormat(1, 10);
  LayerRecord& r = GetViewSetting()->pstLayer[0];
  r = record(1, 100, 60, 960, 540, 0, 0, 1920, 1080);
  Layer_ApplyWindow(0, 0);  // preview/program: the preset page only
  const int page = PstLayer_Page(0);
  EXPECT_EQ(reg(page, P_SRC_POS), 100u << 16 | 60u);
  EXPECT_EQ(reg(page, P_SCL_HUP), 960u * 65536 / 1920);
  const InputCfg& cfg = GetUserSetting()->inputCfg[1];
  EXPECT_EQ(cfg.cropX, 100);
  EXPECT_EQ(cfg.cropWidth, 960);
  EXPECT_EQ(GetUserSetting()->view.pstLayer[0].cropX, 100) << "the view stored";
}

TEST_F(LayersTest, SignalPortFollowsTheSourceSelection) {
  GetUserSetting()->inputCfg[1].sourceSelect = 1;
  // SDI ports follow the five inputs, so input 1 reads its signal from port 1 + 5 = 6.
  EXPECT_EQ(Input_GetSignalPort(1), 6);
  EXPECT_EQ(Input_GetSignalPort(4), 4);
  setInputFormat(6, 2);
  EXPECT_EQ(Input_GetWidth(1), 1280);
  Input_SetSource(1, 0);
  EXPECT_EQ(Input_GetSignalPort(1), 1);
  EXPECT_EQ(Input_GetSourceType(1), 2);
  Input_SetSource(2, 1);
  EXPECT_EQ(reg(0, G_INPUT_SELECT) & 0xF, 1u << 2);
  EXPECT_EQ(Input_GetSourceType(2), 3);
}

}  // namespace
