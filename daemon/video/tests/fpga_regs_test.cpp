// Register accessors: fields that share a register, clamps and moduli, the
// bank rule and the test-pattern colour, read back from the simulated FPGA.
#include "fpga_regs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fpga_fixture.h"

namespace {

// The base SetUp installs the simulator before the link is opened. Opening reads the version, so
// the log is cleared afterwards and holds only the test's own transfers.
class FpgaRegsTest : public FpgaFixture {
 protected:
  void SetUp() override {
    FpgaFixture::SetUp();
    testing::internal::CaptureStdout();
    FPGA_SpiOpen();
    testing::internal::GetCapturedStdout();
    sim.clearLog();
  }
  // Reads are not counted, because an accessor that changes one field may read the register first.
  size_t writes() {
    size_t n = 0;
    for (const SimTransfer& t : sim.log()) n += t.kind == SimTransfer::Write;
    return n;
  }
};

// Output n has its source in bits 2n and 2n + 1, so output 3 with source 3 is 3 << 6. Bit 8 is the
// four-layer flag, the hold of output 2 is bit 11 and direct-input slot 1 is bit 17, with its
// input number in the other register from bit 20. Bit 31 must survive every call.
TEST_F(FpgaRegsTest, FieldsOfOneRegisterAllSurvive) {
  sim.setReg(FpgaAddr(0, G_OUTPUT_ROUTE), 0x80000000);  // a bit no accessor owns
  FPGA_SetOutputSource(0, 2);
  FPGA_SetOutputSource(1, 1);
  FPGA_SetOutputSource(3, 3);
  FPGA_SetFourLayer(true);
  FPGA_SetOutputHold(2, true);
  FPGA_SetOutputDirectInput(1, true, 3);
  FPGA_SetRouteFlag24(true);
  FPGA_SetOutputSource(1, 2);  // replaces only its own two bits
  EXPECT_EQ(sim.reg(FpgaAddr(0, G_OUTPUT_ROUTE)),
            0x80000000u | 1u << 24 | 1u << 17 | 1u << 11 | 1u << 8 | 3u << 6 | 2u << 2 | 2u);
  EXPECT_EQ(sim.reg(FpgaAddr(0, G_LAYER_SOURCE)), 3u << 20);

  FPGA_SetOutputDirectInput(1, false, 0);  // off clears the route bit only
  EXPECT_EQ(sim.reg(FpgaAddr(0, G_OUTPUT_ROUTE)) & (1u << 17), 0u);
  EXPECT_EQ(sim.reg(FpgaAddr(0, G_LAYER_SOURCE)), 3u << 20);

  // Layer k has the four bits from 4k, so sources 1 to 4 read as 0x4321, and the direct input at
  // bit 20 stays.
  for (int k = 0; k < 4; ++k) FPGA_SetLayerSource(k, k + 1);
  EXPECT_EQ(sim.reg(FpgaAddr(0, G_LAYER_SOURCE)), 3u << 20 | 0x4321u);
  EXPECT_EQ(FPGA_GetLayerSource(2), 3);

  // Label 12 uses page 2 from register 48. Level is in the bits from 8, style in those from 2 and
  // the on flag in bit 0: 160, 5 and 1 make 0xA015. Load is switched on and off again and must
  // leave no trace.
  FPGA_SetLabelOn(12, true);
  FPGA_SetLabelStyle(12, 5);
  FPGA_SetLabelLevel(12, 160);
  FPGA_SetLabelLoad(12, true);
  FPGA_SetLabelLoad(12, false);
  EXPECT_EQ(sim.reg(FpgaAddr(2, 48)), 160u << 8 | 5u << 2 | 1u);
  EXPECT_TRUE(FPGA_IsLabelOn(12));
  // Label 2 has the same page but a register of its own, so label 12 must not show through.
  EXPECT_FALSE(FPGA_IsLabelOn(2));
}

// An index out of range would shift into the bits of another field, so the call has to be refused
// before it writes. The register is given some bits first, and the log is cleared so that only
// writes by refused calls would count.
TEST_F(FpgaRegsTest, OutputsAboveThreeAreRefused) {
  FPGA_SetFourLayer(true);
  FPGA_SetOutputHold(0, true);
  const uint32_t before = sim.reg(FpgaAddr(0, G_OUTPUT_ROUTE));
  sim.clearLog();
  testing::internal::CaptureStdout();
  FPGA_SetOutputSource(4, 3);  // would have set the four-layer bit's neighbours
  FPGA_SetOutputSource(-1, 3);
  FPGA_SetOutputHold(7, true);  // would have been the direct-input slot 0 bit
  // There are direct-input slots 0 and 1 only, so 2 is already outside, although it is a valid
  // output number.
  FPGA_SetOutputDirectInput(2, true, 1);
  FPGA_SetAudioRouting(4, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim.reg(FpgaAddr(0, G_OUTPUT_ROUTE)), before);
  EXPECT_EQ(writes(), 0u);
  EXPECT_NE(out.find("FPGA_SetOutputSource: output 4 refused"), std::string::npos) << out;
}

// One call and the whole register around it. Bits set in `before` that the call does not own must
// still be there in `after`, and where the accessor replaces the whole register they must be gone.
struct WriteCase {
  const char* name;
  std::function<void()> act;
  uint16_t address;
  uint32_t before;  // register content before the call
  uint32_t after;
};
// Google Test uses this to print the parameter; without it a failure would show the struct as raw
// bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class RegisterWrite : public FpgaRegsTest, public ::testing::WithParamInterface<WriteCase> {};

// The start value goes straight into the simulator, so it adds no transfer. The full 32 bits are
// compared, which also catches a change outside the field.
TEST_P(RegisterWrite, LeavesTheRegisterAsExpected) {
  const WriteCase& c = GetParam();
  sim.setReg(c.address, c.before);
  testing::internal::CaptureStdout();
  c.act();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim.reg(c.address), c.after) << std::hex << sim.reg(c.address);
}

// Layer sources wrap: layer 5 is taken modulo 4 and source 7 modulo 5, so the second nibble
// becomes 2. Wipe steps are clamped to 1-1023. Delay is bit 8 and echo bit 9 of one audio register
// and they exclude each other, so 0x201 turns into 0x101 when the delay goes on, and switching the
// delay off clears both. Input select keeps bits 0 to 3 only: 0xFFFFFF01 with input 6, which is
// bit 2, gives 0x5.
INSTANTIATE_TEST_SUITE_P(
    Table, RegisterWrite,
    ::testing::Values(
        WriteCase{"WipeStepHZero", [] { FPGA_SetWipeStepH(0); }, FpgaAddr(0, G_WIPE_STEP_H), 7, 1},
        WriteCase{"WipeStepHLarge", [] { FPGA_SetWipeStepH(5000); }, FpgaAddr(0, G_WIPE_STEP_H), 7, 1023},
        WriteCase{"WipeStepVNegative", [] { FPGA_SetWipeStepV(-3); }, FpgaAddr(0, G_WIPE_STEP_V), 7, 1},
        WriteCase{"WipeStepVInRange", [] { FPGA_SetWipeStepV(40); }, FpgaAddr(0, G_WIPE_STEP_V), 7, 40},
        WriteCase{"LayerSourceModuli", [] { FPGA_SetLayerSource(5, 7); }, FpgaAddr(0, G_LAYER_SOURCE), 0xFFFF0F0F,
                  0xFFFF0F2F},
        WriteCase{"InputSelectKeepsOnlyBits0To3", [] { FPGA_SetInputSelect(6, true); }, FpgaAddr(0, G_INPUT_SELECT),
                  0xFFFFFF01, 0x5},
        WriteCase{"InputSourceBitIsTheSameBit", [] { FPGA_SetInputSourceBit(3, 1); }, FpgaAddr(0, G_INPUT_SELECT), 0x1,
                  0x9},
        WriteCase{"InputSelectOff", [] { FPGA_SetInputSelect(0, false); }, FpgaAddr(0, G_INPUT_SELECT), 0x3, 0x2},
        WriteCase{"TakeRoutingIsAField", [] { FPGA_SetTakeRouting(14); }, FpgaAddr(0, G_TAKE_CTRL), 0x203, 0xE03},
        WriteCase{"EffectWhole", [] { FPGA_SetEffect(19); }, FpgaAddr(0, G_EFFECT), 0xFFFF, 19},
        WriteCase{"AlphaSixteenBits", [] { FPGA_SetLayerAlpha(9, 0x12345); }, FpgaAddr(9, P_ALPHA), 0xFFFFFFFF, 0x2345},
        WriteCase{"KeyCtrlByte", [] { FPGA_SetKeyCtrl(10, 0x1203); }, FpgaAddr(10, P_KEY_CTRL), 0xFF00, 0x03},
        WriteCase{"KeyAByte", [] { FPGA_SetKeyReg(10, 17, 0x1FF); }, FpgaAddr(10, P_KEY_A), 0, 0xFF},
        WriteCase{"KeyDWhole", [] { FPGA_SetKeyReg(10, 20, 0x12345678); }, FpgaAddr(10, P_KEY_D), 0, 0x12345678},
        WriteCase{"KeyRegOutsideRefused", [] { FPGA_SetKeyReg(10, 21, 5); }, FpgaAddr(10, 21), 9, 9},
        WriteCase{"ChromaKeyRegA Refused", [] { FPGA_SetChromaKeyReg(10, 17, 5); }, FpgaAddr(10, 17), 9, 9},
        WriteCase{"ChromaKeyOnKeepsDownstream", [] { FPGA_SetChromaKeyOn(11, true); }, FpgaAddr(11, P_KEY_CTRL), 1, 3},
        WriteCase{"LayerOnKeepsFreeze", [] { FPGA_SetLayerOn(8, true); }, FpgaAddr(8, P_CTRL), 0x102, 0x103},
        WriteCase{"LayerOffKeepsInterlaced", [] { FPGA_SetLayerOn(8, false); }, FpgaAddr(8, P_CTRL), 0x101, 0x100},
        WriteCase{"HoldKeepsReady", [] { FPGA_SetLayerHold(13, true); }, FpgaAddr(13, P_STATUS), 0, 0x3},
        WriteCase{"LabelStyleMasked", [] { FPGA_SetLabelStyle(3, 9); }, FpgaAddr(3, 32), 0xFF01, 0xFF05},
        WriteCase{"LabelLevelHighWindow", [] { FPGA_SetLabelLevel(12, 160); }, FpgaAddr(2, 48), 0x3, 0xA003},
        WriteCase{"LabelWindow6Pos", [] { FPGA_SetLabelRect(6, 10, 20, 30, 40); }, FpgaAddr(6, 34), 0, 10u << 16 | 20},
        WriteCase{"LabelWindow6Size", [] { FPGA_SetLabelRect(6, 10, 20, 30, 40); }, FpgaAddr(6, 35), 0, 30u << 16 | 40},
        WriteCase{"LabelWindow12Pos", [] { FPGA_SetLabelRect(12, 1, 2, 3, 4); }, FpgaAddr(2, 50), 0, 1u << 16 | 2},
        WriteCase{"LabelWindow12Data", [] { FPGA_WriteLabelData(12, 0xDEADBEEF); }, FpgaAddr(2, 49), 0, 0xDEADBEEF},
        WriteCase{"LabelWindow21Refused", [] { FPGA_SetLabelOn(21, true); }, FpgaAddr(11, 48), 0, 0},
        WriteCase{"AudioRouteByte2", [] { FPGA_SetAudioRouting(2, 0x5A); }, FpgaAddr(0, G_AUDIO_ROUTE), 0x11223344,
                  0x115A3344},
        WriteCase{"AudioChannelEnable", [] { FPGA_SetAudioChannelEnable(3, true); }, FpgaAddr(3, P_AUDIO_CTRL), 0x300,
                  0x301},
        WriteCase{"DelayOnClearsEcho", [] { FPGA_SetAudioDelayEnable(1, true); }, FpgaAddr(8, P_AUDIO_CTRL), 0x201,
                  0x101},
        WriteCase{"EchoOnClearsDelay", [] { FPGA_SetAudioMixEnable(1, true); }, FpgaAddr(8, P_AUDIO_CTRL), 0x101,
                  0x201},
        WriteCase{"DelayOffClearsBoth", [] { FPGA_SetAudioDelayEnable(0, false); }, FpgaAddr(7, P_AUDIO_CTRL), 0x301,
                  0x001},
        WriteCase{"AudioDelay", [] { FPGA_SetAudioDelay(2, 4800); }, FpgaAddr(9, P_AUDIO_DELAY), 0, 4800},
        WriteCase{"InputFlagOnInputPage", [] { FPGA_SetInputFlag(2, true); }, FpgaAddr(3, P_INPUT_CTRL), 0x10, 0x11},
        WriteCase{"ColourCoef12", [] { FPGA_SetColourCoef(2, 12, 7); }, FpgaAddr(3, 77), 0, 7},
        WriteCase{"ColourCoef13Refused", [] { FPGA_SetColourCoef(2, 13, 7); }, FpgaAddr(3, 78), 0, 0},
        WriteCase{"Low16KeepsHigh", [] { FPGA_WriteRegLow16(8, P_WIN_POS, 0xBEEF); }, FpgaAddr(8, P_WIN_POS),
                  0x12345678, 0x1234BEEF},
        WriteCase{"High16KeepsLow", [] { FPGA_WriteRegHigh16(8, P_WIN_POS, 0xBEEF); }, FpgaAddr(8, P_WIN_POS),
                  0x12345678, 0xBEEF5678},
        WriteCase{"ManualOffKeepsRouting", [] { FPGA_SetManualMode(false); }, FpgaAddr(0, G_TAKE_CTRL), 0x607, 0x600}),
    [](const ::testing::TestParamInfo<WriteCase>& info) {
      // Google Test accepts only letters, digits and underscores in a test name, so the space in
      // "ChromaKeyRegA Refused" becomes an underscore.
      std::string name = info.param.name;
      // isalnum is undefined for a negative char, hence the cast to unsigned.
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The expected mode bit in the take control register: 2 for a mix, 4 for a wipe.
struct ManualCase {
  uint32_t effect;
  uint32_t bit;
};
void PrintTo(const ManualCase& c, std::ostream* os) { *os << "effect " << c.effect; }
class ManualMode : public FpgaRegsTest, public ::testing::WithParamInterface<ManualCase> {};

// The effect has to be set before manual mode, which picks its bit by it. The routing 6 stays as
// 0x600, and the go flag set just before must be gone from the result.
TEST_P(ManualMode, PicksMixOrWipeByTheEffect) {
  FPGA_SetEffect(GetParam().effect);
  FPGA_SetTakeRouting(6);
  FPGA_SetTakeGo(true);
  FPGA_SetManualMode(true);
  EXPECT_EQ(sim.reg(FpgaAddr(0, G_TAKE_CTRL)), 0x600u | GetParam().bit);
}

// Effect 4 counts as a wipe here. That is why TBar_Start writes the mix effect in its place before
// it turns manual mode on.
INSTANTIATE_TEST_SUITE_P(Effects, ManualMode,
                         ::testing::Values(ManualCase{5, 2}, ManualCase{19, 2}, ManualCase{1, 4}, ManualCase{4, 4},
                                           ManualCase{15, 4}));

// The pages a layer has on the programme and on the preset side for one state of the bank bit.
struct BankCase {
  FpgaLayer layer;
  bool bank_a;  // bit 1 of G_TAKE_STATUS
  int programme, preset;
};
void PrintTo(const BankCase& c, std::ostream* os) { *os << "layer " << int(c.layer) << " bank bit " << c.bank_a; }
class BankRule : public FpgaRegsTest, public ::testing::WithParamInterface<BankCase> {};

// The bit is flipped behind the accessors' back, as a take does it, and the two pages must change
// places with no call to announce it. Bit 0 stays set in both states, so only bit 1 can decide.
TEST_P(BankRule, PagesFollowTheStatusBitReadEveryTime) {
  const BankCase& c = GetParam();
  sim.setReg(FpgaAddr(0, G_TAKE_STATUS), c.bank_a ? 0x3 : 0x1);
  EXPECT_EQ(FPGA_ProgrammePage(c.layer), c.programme);
  EXPECT_EQ(FPGA_PresetPage(c.layer), c.preset);
  sim.setReg(FpgaAddr(0, G_TAKE_STATUS), c.bank_a ? 0x1 : 0x3);  // a take swapped the banks
  EXPECT_EQ(FPGA_ProgrammePage(c.layer), c.preset);
  EXPECT_EQ(FPGA_PresetPage(c.layer), c.programme);
}

// Layers do not share one rule. With the bit clear, the video, background and still layers have
// their programme on the higher page (10 against 8), but logo and text have it on the lower one
// (17 against 21). A single offset for all layers would write to the picture on air.
INSTANTIATE_TEST_SUITE_P(
    Table, BankRule,
    ::testing::Values(BankCase{FpgaLayer::Video0, false, 10, 8}, BankCase{FpgaLayer::Video1, false, 11, 9},
                      BankCase{FpgaLayer::Video0, true, 8, 10}, BankCase{FpgaLayer::Video1, true, 9, 11},
                      BankCase{FpgaLayer::Background, false, 15, 13}, BankCase{FpgaLayer::Background, true, 13, 15},
                      BankCase{FpgaLayer::Still, false, 16, 14}, BankCase{FpgaLayer::Still, true, 14, 16},
                      BankCase{FpgaLayer::Logo, false, 17, 21}, BankCase{FpgaLayer::Logo, true, 21, 17},
                      BankCase{FpgaLayer::Text, false, 18, 22}, BankCase{FpgaLayer::Text, true, 22, 18}));

// Two page choices must cost two status reads. A remembered bit would be out of date after the
// next take, and preset changes would go to the programme page.
TEST_F(FpgaRegsTest, BankBitIsReadFromTheFpgaOnEveryChoice) {
  FPGA_ProgrammePage(FpgaLayer::Logo);
  FPGA_PresetPage(FpgaLayer::Logo);
  int reads = 0;
  for (const SimTransfer& t : sim.log())
    reads += t.kind == SimTransfer::Read && t.address == FpgaAddr(0, G_TAKE_STATUS);
  EXPECT_EQ(reads, 2);
}

// Layers 8 and 9 are neighbours, so a state read from the wrong page would show up in the checks
// on layer 8.
TEST_F(FpgaRegsTest, LayerReadyAndOnAreReadBack) {
  sim.setLayerReady(9, false);
  EXPECT_FALSE(FPGA_IsLayerReady(9));
  EXPECT_TRUE(FPGA_IsLayerReady(8));
  FPGA_SetLayerOn(9, true);
  EXPECT_TRUE(FPGA_IsLayerOn(9));
  EXPECT_FALSE(FPGA_IsLayerOn(8));
}

// The colour as 0xRRGGBB and the word expected for the register.
struct ColorCase {
  uint32_t rgb, packed;
};
void PrintTo(const ColorCase& c, std::ostream* os) { *os << std::hex << c.rgb; }
class TestPatternColor : public ::testing::TestWithParam<ColorCase> {};

// Each 8-bit channel is shifted left by two to fill ten bits, so 0xFF becomes 0x3FC and not 0x3FF.
// Red starts at bit 0, green at bit 10 and blue at bit 20.
TEST_P(TestPatternColor, PacksTenBitsAChannelRedLowest) {
  EXPECT_EQ(FPGA_TestPatternColor(GetParam().rgb), GetParam().packed);
}

// 0x010203 gives red 4, green 8 << 10 and blue 12 << 20, together 0xC02004. The last case shows
// that a byte above the colour is ignored.
INSTANTIATE_TEST_SUITE_P(Table, TestPatternColor,
                         ::testing::Values(ColorCase{0xFF0000, 0x3FC}, ColorCase{0x0000FF, 0x3FC00000},
                                           ColorCase{0x00FF00, 0xFF000}, ColorCase{0x010203, 0xC02004},
                                           ColorCase{0xFF000000, 0}));

}  // namespace
