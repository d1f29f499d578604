// Picture-in-picture layouts, layer rules, the key switches with the mode
// they bring back, and the four-layer display, on the simulated FPGA.
#include "pip_keys.h"

#include <gtest/gtest.h>

#include "core/power.h"
#include "fpga_regs.h"
#include "layers.h"
#include "video_fixture.h"

namespace {

// Uses plain int, so that the 16-bit record fields and the register halves can be compared as the
// same type.
struct Window {
  int x, y, w, h;
  bool operator==(const Window& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// Lets a failed comparison print the four numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Window& w) {
  return os << "(" << w.x << ", " << w.y << ", " << w.w << ", " << w.h << ")";
}

Window windowOf(const LayerRecord& r) { return {r.windowX, r.windowY, r.windowWidth, r.windowHeight}; }

// Windows the layers hold before the layout: a mode that keeps a window
// leaves these.
constexpr Window kKept0{10, 20, 300, 200}, kKept1{30, 40, 400, 300};

// The expected state after a layout. For mode 5 at 1920x1080 the small window ends in the corner:
// 1920 - 640 = 1280 and 1080 - 360 = 720. At 1280x720 a third is 426, so the right edge gives 1280
// - 426 = 854 and the centre 854 / 2 = 427.
struct LayoutCase {
  uint8_t mode;
  int on0, on1;
  Window w0, w1;
};

// 1920x1080: a third is 640x360.
const LayoutCase kLayouts1080[] = {
    {0, 1, 0, kKept0, kKept1},
    {1, 1, 1, {0, 0, 1920, 1080}, {640, 360, 640, 360}},
    {2, 1, 1, {0, 0, 1920, 1080}, {0, 0, 640, 360}},
    {3, 1, 1, {0, 0, 1920, 1080}, {1280, 0, 640, 360}},
    {4, 1, 1, {0, 0, 1920, 1080}, {0, 720, 640, 360}},
    {5, 1, 1, {0, 0, 1920, 1080}, {1280, 720, 640, 360}},
    {6, 1, 1, {0, 0, 1920, 1080}, {0, 360, 640, 360}},
    {7, 1, 1, {0, 0, 1920, 1080}, {1280, 360, 640, 360}},
    {8, 1, 1, {0, 270, 960, 540}, {960, 270, 960, 540}},
    {9, 1, 1, {960, 270, 960, 540}, {0, 270, 960, 540}},
    {16, 1, 0, kKept0, kKept1},
    {17, 0, 1, kKept0, kKept1},
    {18, 1, 1, kKept0, kKept1},
    {19, 0, 0, kKept0, kKept1},
    {200, 1, 1, kKept0, kKept1},
};

// 1280x720: a third is 426x240 (the centre rounds down to 427).
const LayoutCase kLayouts720[] = {
    {0, 1, 0, kKept0, kKept1},
    {1, 1, 1, {0, 0, 1280, 720}, {427, 240, 426, 240}},
    {2, 1, 1, {0, 0, 1280, 720}, {0, 0, 426, 240}},
    {3, 1, 1, {0, 0, 1280, 720}, {854, 0, 426, 240}},
    {4, 1, 1, {0, 0, 1280, 720}, {0, 480, 426, 240}},
    {5, 1, 1, {0, 0, 1280, 720}, {854, 480, 426, 240}},
    {6, 1, 1, {0, 0, 1280, 720}, {0, 240, 426, 240}},
    {7, 1, 1, {0, 0, 1280, 720}, {854, 240, 426, 240}},
    {8, 1, 1, {0, 180, 640, 360}, {640, 180, 640, 360}},
    {9, 1, 1, {640, 180, 640, 360}, {0, 180, 640, 360}},
    {16, 1, 0, kKept0, kKept1},
    {17, 0, 1, kKept0, kKept1},
    {18, 1, 1, kKept0, kKept1},
    {19, 0, 0, kKept0, kKept1},
    {200, 1, 1, kKept0, kKept1},
};

// Gives both preset layers an input with a signal, then compares the layer records with the window
// registers of their pages. Some tests look at the records alone, others at both, because a key
// may change the registers and leave the record as it was.
class PipKeysTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    // Two inputs with a 1080p60 signal feed the preset layers.
    setInputFormat(0, 10);
    setInputFormat(1, 10);
    ViewSetting* v = GetViewSetting();
    v->pstLayer[0].source = 0;
    v->pstLayer[1].source = 1;
    capture();
  }
  OverlayBlock& preset() { return GetViewSetting()->pstOverlay; }
  LayerRecord& pst(int n) { return GetViewSetting()->pstLayer[n]; }
  // Puts both layers into a known state before a layout. They are switched off as well, so an "on"
  // found afterwards was set by the layout.
  void setLayouts(const Window& a, const Window& b) {
    for (int n = 0; n < 2; ++n) {
      const Window& w = n ? b : a;
      pst(n).windowX = uint16_t(w.x);
      pst(n).windowY = uint16_t(w.y);
      pst(n).windowWidth = uint16_t(w.w);
      pst(n).windowHeight = uint16_t(w.h);
      pst(n).on = 0;
    }
  }
  void checkLayouts(const LayoutCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const LayoutCase& c = cases[i];
      // Repeated for each mode: modes 0 and 16 to 19 leave the windows alone and would otherwise
      // show those of the case before.
      setLayouts(kKept0, kKept1);
      Pip_Layout(c.mode);
      EXPECT_EQ(pst(0).on, c.on0) << "mode " << int(c.mode);
      EXPECT_EQ(pst(1).on, c.on1) << "mode " << int(c.mode);
      EXPECT_EQ(windowOf(pst(0)), c.w0) << "mode " << int(c.mode);
      EXPECT_EQ(windowOf(pst(1)), c.w1) << "mode " << int(c.mode);
    }
  }
  // Splits the packed registers again: X and width are in the upper 16 bits, Y and height in the
  // lower 16.
  Window fpgaWindow(int page) {
    const uint32_t pos = reg(page, P_WIN_POS), size = reg(page, P_WIN_SIZE);
    return {int(pos >> 16), int(pos & 0xFFFF), int(size >> 16), int(size & 0xFFFF)};
  }
};

TEST_F(PipKeysTest, LayoutsOn1080Output) { checkLayouts(kLayouts1080, std::size(kLayouts1080)); }

TEST_F(PipKeysTest, LayoutsOn720Output) {
  UserSetting_SetOutputTiming(0, 2);  // 1280x720x60
  checkLayouts(kLayouts720, std::size(kLayouts720));
}

// Pip_Layout is checked on the records above; this one follows Live_SetPipMode through to the
// position and size registers and the layer switches.
TEST_F(PipKeysTest, ModeFiveReachesThePresetPages) {
  Live_SetPipMode(5);
  EXPECT_EQ(preset().pipMode, 5);
  EXPECT_EQ(fpgaWindow(PstLayer_Page(1)), (Window{1280, 720, 640, 360}));
  EXPECT_EQ(fpgaWindow(PstLayer_Page(0)), (Window{0, 0, 1920, 1080}));
  EXPECT_TRUE(FPGA_IsLayerOn(PstLayer_Page(0)));
  EXPECT_TRUE(FPGA_IsLayerOn(PstLayer_Page(1)));
  EXPECT_EQ(GetPanelInputBlocked(), 0) << "the panel input is unblocked again";
}

TEST_F(PipKeysTest, DirectModeTakesTheLayoutToTheProgramme) {
  GetUserSetting()->workMode = 0;
  const unsigned takes = sim.takesCompleted();
  Live_SetPipMode(8);
  // Exactly one take carries the layout over. The pages are asked for after it, because a take can
  // change which page belongs to the programme.
  EXPECT_EQ(sim.takesCompleted(), takes + 1);
  EXPECT_EQ(windowOf(GetUserSetting()->pgmLayer[1]), (Window{960, 270, 960, 540}));
  EXPECT_EQ(fpgaWindow(PgmLayer_Page(1)), (Window{960, 270, 960, 540}));
}

// The stored PIP layer is 1 throughout, yet modes 0 and 16 answer 0, since layer 1 is not allowed
// in them. The other modes return the stored value, even 19, which allows neither layer.
TEST_F(PipKeysTest, LayerRulesAndPipLayerByMode) {
  struct Rule {
    uint8_t mode;
    int allowed0, allowed1, pipLayer;  // with pipLayer stored as 1
  };
  const Rule rules[] = {{0, 1, 0, 0},  {1, 1, 1, 1},  {9, 1, 1, 1},  {16, 1, 0, 0},
                        {17, 0, 1, 1}, {18, 1, 1, 1}, {19, 0, 0, 1}, {200, 1, 1, 1}};
  GetUserSetting()->pipLayer = 1;
  // Mode 19 allows no layer, so the programme must answer 0 for both whatever mode the loop puts
  // into the preset.
  GetUserSetting()->pgmOverlay.pipMode = 19;
  for (const Rule& r : rules) {
    preset().pipMode = r.mode;
    EXPECT_EQ(Pip_LayerAllowed(0, 0), r.allowed0) << int(r.mode);
    EXPECT_EQ(Pip_LayerAllowed(0, 1), r.allowed1) << int(r.mode);
    EXPECT_EQ(Pip_GetLayer(), r.pipLayer) << int(r.mode);
    EXPECT_EQ(Pip_IsLayer(1 - r.pipLayer), 0) << int(r.mode);
    // The programme follows its own overlay's mode.
    EXPECT_EQ(Pip_LayerAllowed(1, 0), 0);
    EXPECT_EQ(Pip_LayerAllowed(1, 1), 0);
  }
}

TEST_F(PipKeysTest, KeysOnAndOffBringTheModeBack) {
  struct KeyCase {
    uint8_t from, keyed;
    uint8_t pipLayerAfterOff;
  };
  // From 16 the key shows layer 1 (18) and going off drops the PIP layer
  // back to 0; from 19 it shows layer 1 alone (17); other modes stay.
  const KeyCase cases[] = {{16, 18, 0}, {19, 17, 1}, {5, 5, 1}};
  for (const KeyCase& c : cases) {
    // The mode to return to is kept in process memory; without the reset a case could bring back
    // the mode of the one before.
    PipKeys_ResetForTests();
    // Starts from 0, so the 1 found after the key goes on was set by the key.
    GetUserSetting()->pipLayer = 0;
    Live_SetPipMode(c.from);
    DSK_SetOnOff(1);
    EXPECT_EQ(preset().dskOn, 1);
    EXPECT_EQ(preset().pipMode, c.keyed) << "from " << int(c.from);
    EXPECT_EQ(GetUserSetting()->pipLayer, 1);
    EXPECT_TRUE(FPGA_IsLayerOn(PstLayer_Page(1))) << "from " << int(c.from);
    EXPECT_EQ(reg(PstLayer_Page(1), P_KEY_CTRL), 1u);
    DSK_SetOnOff(0);
    EXPECT_EQ(preset().pipMode, c.from);
    EXPECT_EQ(GetUserSetting()->pipLayer, c.pipLayerAfterOff) << "from " << int(c.from);
    EXPECT_EQ(reg(PstLayer_Page(1), P_KEY_CTRL), 0u);
  }
}

// The second and third call find the preset already in mode 18. If they stored that as the mode to
// return to, switching off would leave 18 in place and layer 1 on the air.
TEST_F(PipKeysTest, RepeatedKeyOnStillReturnsToTheModeBeforeTheKey) {
  // Clients send the whole key block for every key parameter.
  Live_SetPipMode(16);
  DSK_SetOnOff(1);
  DSK_SetOnOff(1);
  DSK_SetOnOff(1);
  EXPECT_EQ(preset().pipMode, 18);
  DSK_SetOnOff(0);
  EXPECT_EQ(preset().pipMode, 16);
  EXPECT_EQ(Pip_GetLayer(), 0);
  EXPECT_EQ(pst(1).on, 0);
  EXPECT_FALSE(FPGA_IsLayerOn(PstLayer_Page(1))) << "layer 1 left the air";
}

TEST_F(PipKeysTest, RepeatedKeyOnAfterARestart) {
  // The key was on when the daemon last stopped: the stored preset is keyed
  // (18) and nothing of the process memory is left.
  preset().pipMode = 18;
  preset().dskOn = 1;
  // Stands for the restart: the settings stay, the remembered mode is gone.
  PipKeys_ResetForTests();
  DSK_SetOnOff(1);
  DSK_SetOnOff(0);
  // With nothing remembered, the mode is worked out from the keyed one: 18 goes back to 16, the
  // reverse of what switching on does.
  EXPECT_EQ(preset().pipMode, 16);
  EXPECT_FALSE(FPGA_IsLayerOn(PstLayer_Page(1)));
}

// One remembered mode serves both keys. Changing from one key to the other must keep the 16 stored
// by the first; storing the current 18 would make the last switch-off return to the keyed layout.
TEST_F(PipKeysTest, ChromaKeySharesTheRememberedMode) {
  Live_SetPipMode(16);
  DSK_SetOnOff(1);
  preset().chromaOn = 1;
  ChromaKey_SetOnOff(1);  // replaces the downstream key, which is on already
  EXPECT_EQ(preset().dskOn, 0);
  EXPECT_EQ(preset().chromaOn, 1);
  EXPECT_EQ(preset().pipMode, 18);
  ChromaKey_SetOnOff(0);
  EXPECT_EQ(preset().chromaOn, 0);
  EXPECT_EQ(preset().pipMode, 16);
  EXPECT_EQ(GetUserSetting()->pipLayer, 0);
}

// A key needs layer 1 over the whole output, but the PIP window has to be there again afterwards.
// The full size therefore goes to the registers and the record stays as it was.
TEST_F(PipKeysTest, KeyFitsLayerOneOnAirAndKeepsItsRecord) {
  Live_SetPipMode(16);
  LayerRecord& l1 = pst(1);
  l1.windowX = 100;
  l1.windowY = 50;
  l1.windowWidth = 640;
  l1.windowHeight = 360;
  l1.cropX = 16;
  l1.cropY = 8;
  l1.cropWidth = 320;
  l1.cropHeight = 180;
  InputCfg& cfg = GetUserSetting()->inputCfg[1];
  // The input crop is the full 1920 x 1080 while the layer crop is 320 x 180, so the source size
  // read back tells which of the two was used.
  cfg.cropX = cfg.cropY = 0;
  cfg.cropWidth = 1920;
  cfg.cropHeight = 1080;
  const LayerRecord before = l1;
  DSK_SetOnOff(1);
  EXPECT_EQ(fpgaWindow(PstLayer_Page(1)), (Window{0, 0, 1920, 1080}));
  EXPECT_EQ(reg(PstLayer_Page(1), P_SRC_SIZE), 1920u << 16 | 1080u);
  EXPECT_EQ(windowOf(l1), windowOf(before)) << "the PIP window is kept";
  EXPECT_EQ(l1.cropWidth, before.cropWidth);
  EXPECT_EQ(l1.cropX, before.cropX);
}

// The fit has to double the lines of a field: 2 * 540 = 1080. With the field height alone, half of
// the picture would be cropped away. Called directly like this, Pip_FitLayer writes the record
// itself.
TEST_F(PipKeysTest, InterlacedInputIsFittedWithItsFrameHeight) {
  setInputFormat(1, 38);  // 1920x1080x60i: 540 lines a field
  Pip_FitLayer(1);
  EXPECT_EQ(pst(1).cropHeight, 1080);
  EXPECT_EQ(pst(1).cropWidth, 1920);
  EXPECT_EQ(windowOf(pst(1)), (Window{0, 0, 1920, 1080}));
}

TEST_F(PipKeysTest, DownstreamKeyRegisters) {
  OverlayBlock& o = preset();
  o.dskOn = 1;
  o.dskByte[1] = 0x5A;
  o.dskWord[3] = 0x1234;
  o.dskWord[4] = 0x5678;
  // More bits than the register field takes: 0xFFFF comes out as 0x3FF, so the value is cut to its
  // low 10 bits and the rest does not spill into other fields.
  o.dskWord[5] = 0xFFFF;
  DSK_Program(0, 9);
  EXPECT_EQ(reg(9, P_KEY_CTRL), 1u);
  EXPECT_EQ(reg(9, P_KEY_A), 0x5Au);
  // Two 16-bit words share this register, word 3 in the upper half and word 4 in the lower.
  EXPECT_EQ(reg(9, P_KEY_B), 0x12345678u);
  EXPECT_EQ(reg(9, P_KEY_C), 0x3FFu);
  EXPECT_EQ(reg(9, P_KEY_D), 0u);

  sim.clearLog();
  o.dskOn = 0;
  DSK_Program(0, 9);
  // The key values stay in the registers when the key goes off, as the one write is the switch.
  EXPECT_EQ(writesTo(9), (std::vector<std::pair<int, uint32_t>>{{P_KEY_CTRL, 0}})) << "off writes the switch only";

  // The programme flag is set while the preset flag is 0, so an answer taken from the wrong
  // channel would show.
  GetUserSetting()->pgmOverlay.dskOn = 1;
  EXPECT_EQ(DSK_GetOnOff(1), 1);
  EXPECT_EQ(DSK_GetOnOff(0), 0);
}

// Four quarters of 960 x 540 fill the output, but a channel has two layers. The top pair is laid
// out on the preset and taken to the programme, then the bottom pair is laid out on the preset,
// which is free again.
TEST_F(PipKeysTest, FourLayerDisplay) {
  FourLayer_SetOnOff(1);
  EXPECT_EQ(FourLayer_GetOnOff(), 1);
  // Bit 8 of the output route is set for as long as the four-layer display is on, and switching
  // off clears it again.
  EXPECT_EQ(reg(kPageGlobal, G_OUTPUT_ROUTE) & 0x100, 0x100u);
  // The top pair went to the programme with the take; the bottom pair waits
  // on the preset.
  EXPECT_EQ(fpgaWindow(PgmLayer_Page(0)), (Window{0, 0, 960, 540}));
  EXPECT_EQ(fpgaWindow(PgmLayer_Page(1)), (Window{960, 0, 960, 540}));
  EXPECT_EQ(fpgaWindow(PstLayer_Page(0)), (Window{0, 540, 960, 540}));
  EXPECT_EQ(fpgaWindow(PstLayer_Page(1)), (Window{960, 540, 960, 540}));
  // The preset layers have to be on as well, since they supply the lower half of the display.
  EXPECT_TRUE(FPGA_IsLayerOn(PstLayer_Page(1)));

  FourLayer_SetOnOff(0);
  EXPECT_EQ(FourLayer_GetOnOff(), 0);
  EXPECT_EQ(reg(kPageGlobal, G_OUTPUT_ROUTE) & 0x100, 0u);
}

}  // namespace
