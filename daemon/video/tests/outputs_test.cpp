// Output selections, direct inputs, test patterns, holds, HDMI/DVI modes and
// the command-level operations (work mode, output format, re-takes).
#include "outputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fpga_regs.h"
#include "layers.h"
#include "multiview.h"
#include "scripted_chips.h"
#include "video_fixture.h"

namespace {

class OutputsTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    capture();
  }
  // One register holds the source codes, the direct slots, the holds and flag 24 together, so a
  // setter has to change its own bits and keep the rest.
  uint32_t route() { return reg(kPageGlobal, G_OUTPUT_ROUTE); }
  // Two bits for each output from bit 0 up, so output 1 is read from bits 2 and 3. Code 3 is the
  // test pattern.
  uint32_t sourceCode(int output) { return (route() >> (2 * output)) & 3; }
  uint32_t global(int r) { return reg(kPageGlobal, r); }
  ScriptedChips chips;
};

TEST_F(OutputsTest, SelectionTenIsTheTestPatternOnOutputOne) {
  Output1_SetLayer(10);
  // The selection reads back as 2, not as the 10 that was passed in.
  EXPECT_EQ(Output1_GetLayer(), 2);
  EXPECT_EQ(sourceCode(1), 3u);
  EXPECT_EQ(global(G_TESTPATTERN_MODE), 0u);
  EXPECT_EQ(Output_GetTestPattern(1), 1);
}

TEST_F(OutputsTest, DirectInputsAndMixerSelections) {
  Output0_SetLayer(5);  // input 2 straight to output 0 through slot 1
  EXPECT_EQ(Output0_GetLayer(), 5);
  // Selections 3 to 7 stand for inputs 0 to 4, so 5 means input 2. The slots are crossed: output 0
  // uses slot 1, with its source in bits 20 to 23 and its switch in bit 17, while output 1 uses
  // slot 0.
  EXPECT_EQ((global(G_LAYER_SOURCE) >> 20) & 0xF, 2u);
  EXPECT_EQ(route() & (1u << 17), 1u << 17);
  EXPECT_EQ(route() & (1u << 16), 0u) << "output 1's slot untouched";
  EXPECT_EQ(global(G_TESTPATTERN_COLOR), 0u);

  Output1_SetLayer(7);  // input 4 through slot 0
  EXPECT_EQ((global(G_LAYER_SOURCE) >> 16) & 0xF, 4u);
  EXPECT_EQ(route() & (1u << 16), 1u << 16);

  // Back to the mixer: the direct slot goes off, the source code is set.
  const struct {
    int selection;
    uint32_t code;
  } mixer[] = {{0, 2}, {1, 1}, {9, 1}};
  // Each selection has to clear the direct slot as well as set the code, or output 0 would go on
  // showing its input.
  for (const auto& m : mixer) {
    Output0_SetLayer(m.selection);
    EXPECT_EQ(route() & (1u << 17), 0u) << m.selection;
    EXPECT_EQ(sourceCode(0), m.code) << m.selection;
  }
  EXPECT_EQ(route() & (1u << 16), 1u << 16) << "output 1 still shows its input";
}

TEST_F(OutputsTest, SolidColourPatternWritesTheStoredColourPacked) {
  GetUserSetting()->testPatternColor[1] = 0x00FF00;
  Output_SetTestPattern(1, 2);
  EXPECT_EQ(global(G_TESTPATTERN_MODE), 4u);
  // The register takes ten bits per component, green from bit 10. The 8-bit value fills the upper
  // eight of the ten: 0xFF << 2 << 10 = 0xFF000.
  EXPECT_EQ(global(G_TESTPATTERN_COLOR), 0xFF000u);
  EXPECT_EQ(sourceCode(1), 3u);
  EXPECT_EQ(GetUserSetting()->testPatternType[1], 2);

  // The colour setter names the output the pattern calls named last.
  Output_GetTestPattern(0);
  Output_SetTestPatternColor(0xFF0000);
  EXPECT_EQ(GetUserSetting()->testPatternColor[0], 0xFF0000u);
  EXPECT_EQ(GetUserSetting()->testPatternColor[1], 0x00FF00u);
  // Red uses the lowest ten bits: 0xFF << 2 = 0x3FC.
  EXPECT_EQ(global(G_TESTPATTERN_COLOR), 0x3FCu);
  EXPECT_EQ(Output_GetTestPatternColor(), 0xFF0000u);

  // Type 0 returns the output to its selection.
  GetUserSetting()->output1Layer = 1;
  Output_SetTestPattern(3, 0);  // output 3 mod 2
  // Code 1 comes from the stored selection 1 of output 1, which pattern type 0 brings back.
  EXPECT_EQ(sourceCode(1), 1u);
  EXPECT_EQ(global(G_TESTPATTERN_COLOR), 0u);
}

TEST_F(OutputsTest, OutputsTwoAndThreeAndHolds) {
  // Set to 1 beforehand and different from the 2 given to output 3, so a setter that stored its
  // value would show in the getter.
  GetUserSetting()->output23Layer = 1;
  Output2_SetLayer(1);
  Output3_SetLayer(2);
  EXPECT_EQ(sourceCode(2), 1u);
  EXPECT_EQ(sourceCode(3), 2u);
  EXPECT_EQ(Output23_GetLayer(), 1) << "not stored by the setters";

  Output_SetHold(0, 1);
  EXPECT_EQ(route() & (1u << 9), 1u << 9);
  Output_SetHold(0, 0);
  EXPECT_EQ(route() & (1u << 9), 0u);

  OutputCtrl_SetFlag24(7);
  // The value is stored as given, while the register receives just one bit for any non-zero value.
  EXPECT_EQ(OutputCtrl_GetFlag24(), 7);
  EXPECT_EQ(route() & (1u << 24), 1u << 24);
  OutputCtrl_SetFlag24(0);
  EXPECT_EQ(route() & (1u << 24), 0u);
}

TEST_F(OutputsTest, HdmiModeOfTheTwoHdmiOutputs) {
  UserSetting* u = GetUserSetting();
  u->outputPort[0].hdmiMode = u->outputPort[1].hdmiMode = 1;
  EXPECT_EQ(Output_SetHdmiMode(2, 0), 2);
  EXPECT_EQ(u->outputPort[0].hdmiMode, 1);
  EXPECT_EQ(u->outputPort[1].hdmiMode, 1);
  EXPECT_TRUE(ScriptedChips::txRestarts().empty()) << "output 2 changes nothing";

  EXPECT_EQ(Output_SetHdmiMode(1, 0), 0);
  EXPECT_EQ(u->outputPort[1].hdmiMode, 0);
  // Exactly one restart, for the output whose mode changed; output 0 keeps running.
  EXPECT_EQ(ScriptedChips::txRestarts(), std::vector<int>{1});
  EXPECT_EQ(Output_GetHdmiMode(1), 0);
  EXPECT_EQ(Output_GetHdmiMode(0), 1);
  u->outputPort[0].hdmiMode = 0;
  EXPECT_EQ(Output_GetHdmiMode(5), 0) << "outputs above 1 read output 0";
}

TEST_F(OutputsTest, WorkModeDirectTakesThePreset) {
  // Takes are counted relative to this value, since the fixture may have run some already.
  // Entering mode 1 adds none, going back to mode 0 adds one.
  const unsigned takes = sim.takesCompleted();
  WorkMode_Set(1);
  EXPECT_EQ(WorkMode_Get(), 1);
  EXPECT_EQ(sim.takesCompleted(), takes);
  WorkMode_Set(0);
  EXPECT_EQ(WorkMode_Get(), 0);
  EXPECT_EQ(sim.takesCompleted(), takes + 1);
}

TEST_F(OutputsTest, RefusedOutputFormatChangesNothing) {
  const uint8_t before = OutFmt_GetFormat(0);
  const unsigned takes = sim.takesCompleted();
  OutFmt_Set(125);
  EXPECT_EQ(OutFmt_GetFormat(0), before);
  EXPECT_EQ(sim.takesCompleted(), takes);
  // The refusal comes before any register work, so not even the panes are switched off.
  EXPECT_TRUE(registerTransfers().empty());
  EXPECT_TRUE(printedLine("OutFmt_Set: format 125 is no output format"));
}

TEST_F(OutputsTest, OutputFormatRelaysBothChannelsAndTheMultiview) {
  // The work mode decides how many takes follow: in mode 1 both channels are taken again after the
  // two re-lays.
  GetUserSetting()->workMode = 1;
  const unsigned takes = sim.takesCompleted();
  OutFmt_Set(2);  // 1280x720x60
  EXPECT_EQ(OutFmt_GetFormat(0), 2);
  EXPECT_EQ(sim.takesCompleted(), takes + 4) << "two re-lays of the preset, then a take of each channel";
  // The panes now crop the whole 1280x720 output.
  EXPECT_EQ(reg(6, P_SRC_SIZE), 1280u << 16 | 720u);
  EXPECT_EQ(reg(7, P_SRC_SIZE), 1280u << 16 | 720u);
}

TEST_F(OutputsTest, RetakeRunsFiftyMillisecondsLater) {
  struct Case {
    uint8_t workMode;
    unsigned takes;
  };
  // In work mode 1 both channels are taken again, in mode 0 one. The first round's timer has run
  // out before the second starts, so the counts do not mix.
  for (const Case c : {Case{1, 2}, Case{0, 1}}) {
    GetUserSetting()->workMode = c.workMode;
    const unsigned before = sim.takesCompleted();
    Layer_SetRetakeOption(3);
    EXPECT_EQ(Layer_GetRetakeOption(), 3);
    // One millisecond before the delay is over no take may have happened; the next one has to
    // complete them.
    runTimersAfter(49);
    EXPECT_EQ(sim.takesCompleted(), before) << "not yet";
    runTimersAfter(1);
    EXPECT_EQ(sim.takesCompleted(), before + c.takes) << "work mode " << int(c.workMode);
  }
}

TEST_F(OutputsTest, DeferredViewSelectionStoresTheView) {
  // No timer is run before the check, so the call itself has to store the view.
  View_SelectDeferred(7);
  EXPECT_EQ(GetUserSetting()->currentView, 7);
}

}  // namespace
