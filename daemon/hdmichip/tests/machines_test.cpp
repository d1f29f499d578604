// The port state machines, driven pass by pass over the scripted chip layer.
#include <gtest/gtest.h>

#include "av_core.h"
#include "av_uapi.h"
#include "driver_fixture.h"
#include "gsv.h"
#include "gsv_board.h"
#include "out_format.h"
#include "outputs.h"
#include "settings.h"
#include "video_format.h"

namespace {

class Machines : public DriverFixture {
 protected:
  uint8_t plugRx(int slot) { return GsvBoard_Port(uint8_t(slot), kInRx)->states->plugRx; }
  uint8_t plugTx(int output) { return GsvBoard_Port(uint8_t(5 + output), kOutTx)->states->plugTx; }

  // The states a machine went through, one entry per change, over up to
  // limit rounds or until it reaches last.
  template <typename F>
  std::vector<int> trace(F state, int last, int limit) {
    std::vector<int> seen{state()};
    for (int i = 0; i < limit; ++i) {
      rounds(1);
      if (state() != seen.back()) seen.push_back(state());
      if (seen.size() > 1 && seen.back() == last) break;
    }
    return seen;
  }

  void connectSource(int slot) {
    chip.inputs[slot].plus5v = true;
    chip.inputs[slot].timing = Scripted1080p60();
  }
  int printed(int slot, int port, const char* state) {
    return out_->count("Port[" + std::to_string(slot) + "][" + std::to_string(port) + "]: " + state);
  }
};

TEST_F(Machines, InputWithASourceStartsUpThroughEveryStateOnce) {
  connectSource(0);
  const std::vector<int> states = trace([&] { return plugRx(0); }, PlugRxStable, 60);
  EXPECT_EQ(states, (std::vector<int>{PlugRxDefault, PlugRxReset, PlugRxPullDownHpd, PlugRxDetect, PlugRxPlugged,
                                      PlugRxInputLock, PlugRxReadTiming, PlugRxInfoUpdate, PlugRxStable}));
  for (const char* name : {"PlugRxReset", "PlugRxPullDownHpd", "PlugRxDetect", "PlugRxPlugged", "PlugRxInputLock",
                           "PlugRxReadTiming", "PlugRxInfoUpdate", "PlugRxStable"})
    EXPECT_EQ(printed(0, 0, name), 1) << name;
  EXPECT_EQ(printed(0, 0, "PlugRxDefault"), 0);
  // The EDID is written before the line first goes high, which happens only
  // after it was low for 15 passes.
  EXPECT_EQ(chip.count("GenerateEdid", 0), 1);
  ASSERT_EQ(chip.lowRounds[0].size(), 1u);
  EXPECT_GE(chip.lowRounds[0][0], 15);
  EXPECT_EQ(out_->count("Resolution:1920x1080x60"), 1);
  EXPECT_EQ(out_->count("---------------Rx 1 Power Up------------"), 1);
  // A stable input stays stable.
  rounds(20);
  EXPECT_EQ(plugRx(0), PlugRxStable);
  EXPECT_EQ(printed(0, 0, "PlugRxStable"), 1);
  // The other inputs, without a source, wait with the EDID written.
  EXPECT_EQ(plugRx(1), PlugRxPullDownHpd);
  EXPECT_EQ(chip.count("GenerateEdid", 1), 1);
  EXPECT_EQ(chip.line[1], 0);
}

TEST_F(Machines, HotPlugToggleOnAStableInputPullsTheLineLowFor15PassesAndComesBack) {
  connectSource(2);
  ASSERT_TRUE(roundsUntil([&] { return plugRx(2) == PlugRxStable; }, 60));
  out_->clear();
  Gsv_RequestRxHpdToggle(2);
  const std::vector<int> states = trace([&] { return plugRx(2); }, PlugRxStable, 60);
  EXPECT_EQ(states, (std::vector<int>{PlugRxStable, PlugRxDetect, PlugRxPlugged, PlugRxInputLock, PlugRxReadTiming,
                                      PlugRxInfoUpdate, PlugRxStable}));
  ASSERT_EQ(chip.lowRounds[2].size(), 2u);
  EXPECT_GE(chip.lowRounds[2][1], 15);
  EXPECT_EQ(out_->count("--------------Rx 1 Power Down-----------"), 1);
  EXPECT_EQ(out_->count("---------------Rx 1 Power Up------------"), 1);
}

TEST_F(Machines, EncryptedInputThatNeverLocksPulsesHotPlugAfterTenErrorsAndCountsAgain) {
  connectSource(3);
  chip.inputs[3].locks = false;
  chip.inputs[3].encrypted = true;
  // Start-up: one high period begins once the EDID is written.
  ASSERT_TRUE(roundsUntil([&] { return chip.line[3] == 1; }, 40));
  const int firstHigh = chip.round;
  ASSERT_TRUE(roundsUntil([&] { return chip.line[3] == 0; }, 40));
  // Clock after 2 passes, equaliser settled one later: errors are counted
  // from then on, ten of them, and the pulse comes on the pass after.
  const int highFor = chip.round - firstHigh;
  EXPECT_GE(highFor, 10 + 3);
  EXPECT_LE(highFor, 10 + 5);
  ASSERT_TRUE(roundsUntil([&] { return chip.line[3] == 1; }, 40));
  EXPECT_GE(chip.lowRounds[3].back(), 15);
  // The count starts from 0 again: the next pulse comes after as long.
  const int secondHigh = chip.round;
  ASSERT_TRUE(roundsUntil([&] { return chip.line[3] == 0; }, 40));
  EXPECT_EQ(chip.round - secondHigh, highFor);
}

TEST_F(Machines, OutputStartsUpThroughEveryStateAndTakesTheDaemonsHdmiMode) {
  const std::vector<int> states = trace([&] { return plugTx(0); }, PlugTxStable, 30);
  EXPECT_EQ(states, (std::vector<int>{PlugTxDefault, PlugTxReset, PlugTxHpdAntiDither, PlugTxEnableTxCore, PlugTxEdid,
                                      PlugTxDefaultEdid, PlugTxEdidManage, PlugTxTransmitVideo, PlugTxStable}));
  for (const char* name : {"PlugTxReset", "PlugTxHpdAntiDither", "PlugTxEnableTxCore", "PlugTxEdid",
                           "PlugTxDefaultEdid", "PlugTxEdidManage", "PlugTxTransmitVideo", "PlugTxStable"})
    EXPECT_EQ(printed(5, 5, name), 1) << name;
  EXPECT_EQ(out_->count("tx[5]Set HDMI mode"), 1);
  rounds(20);
  EXPECT_EQ(out_->count("tx[5]Set HDMI mode"), 1);
  EXPECT_EQ(GsvBoard_Port(5, kOutTx)->txLink->hdmiMode, 1);  // the daemon's stored mode
  EXPECT_EQ(GsvBoard_Port(5, kOutTx)->txLink->sinkCaps, 0xFFFFFFFFu);
  EXPECT_EQ(chip.count("TxAvMute 0", 5), 1);
  EXPECT_EQ(GsvBoard_Port(5, kOutTx)->txLink->useDefaultEdid, 1);  // the default EDID stands in for the sink's
}

TEST_F(Machines, RestartTxLinkRepeatsTheWholeOutputStartUp) {
  ASSERT_TRUE(roundsUntil([&] { return plugTx(1) == PlugTxStable; }, 30));
  out_->clear();
  Gsv_RestartTxLink(1);
  const std::vector<int> states = trace([&] { return plugTx(1); }, PlugTxStable, 30);
  EXPECT_EQ(states.size(), 9u);
  EXPECT_EQ(states.at(1), PlugTxReset);
  EXPECT_EQ(out_->count("tx[6]Set HDMI mode"), 1);
  EXPECT_EQ(chip.count("TxReset", 6), 2);
  EXPECT_EQ(plugTx(0), PlugTxStable);  // the other output is left alone
}

// A request that arrives while the monitor is in the middle of the same
// port's pass (here: inside the action of a transition) is kept for the next
// pass instead of being overwritten by the state the machine stores after the
// action.
TEST_F(Machines, RestartRequestedDuringATransitionIsTakenAtTheNextPass) {
  ASSERT_TRUE(roundsUntil([&] { return plugTx(0) == PlugTxStable; }, 30));
  chip.midPass = [](const char* op, int slot) {
    if (slot == 5 && std::string(op) == "TxClearLink") {
      Gsv_RestartTxLink(0);  // e.g. the operator switched the output to DVI
      ScriptedChip::get().midPass = nullptr;
    }
  };
  chip.outputValid[0] = false;  // Stable -> VideoUnlocked clears the link
  rounds(1);
  chip.outputValid[0] = true;
  out_->clear();
  ASSERT_TRUE(roundsUntil([&] { return plugTx(0) == PlugTxStable && out_->count("tx[5]Set HDMI mode") == 1; }, 30));
  EXPECT_EQ(chip.count("TxReset", 5), 2);
  EXPECT_EQ(printed(5, 5, "PlugTxReset"), 1);
}

TEST_F(Machines, LostOutputVideoGoesToVideoUnlockedAndBack) {
  ASSERT_TRUE(roundsUntil([&] { return plugTx(0) == PlugTxStable; }, 30));
  chip.outputValid[0] = false;
  rounds(1);
  EXPECT_EQ(plugTx(0), PlugTxVideoUnlocked);
  EXPECT_EQ(chip.count("TxClearLink", 5), 1);
  chip.outputValid[0] = true;
  ASSERT_TRUE(roundsUntil([&] { return plugTx(0) == PlugTxStable; }, 30));
  EXPECT_EQ(printed(5, 5, "PlugTxVideoUnlocked"), 1);
}

TEST_F(Machines, SevenStepsServiceSlotsZeroToSixAndTheEighthSlotZero) {
  for (int s = 0; s < 8; ++s) Gsv_PollStep();
  std::vector<int> order;
  for (const auto& c : chip.calls)
    if (c.op == "RxEnablePort" || c.op == "TxReset") order.push_back(c.slot);
  // Each chip's first pass resets its receiver or transmitter; slot 0's
  // second pass does not reset again.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(chip.count("RxStatusPoll", 0), 1);  // the eighth step: slot 0, now in PlugRxReset
}

TEST_F(Machines, TimingIsReReadEvery100msPerInput) {
  rounds(1);
  EXPECT_EQ(chip.timingReads[1], 0);
  clock_->advanceMs(99);
  rounds(1);
  EXPECT_EQ(chip.timingReads[1], 0);
  clock_->advanceMs(1);
  rounds(3);
  EXPECT_EQ(chip.timingReads[1], 1);
  clock_->advanceMs(100);
  rounds(1);
  EXPECT_EQ(chip.timingReads[1], 2);
}

struct FormatCase {
  const char* what;
  AvVideoInfo timing;
  const char* expected;  // name of the format, or nullptr for 126
};

AvVideoInfo timing(uint16_t ha, uint16_t va, uint16_t ht, uint16_t vt, uint16_t rate, uint8_t interlace) {
  AvVideoInfo v = Scripted1080p60();
  v.hActive = ha, v.vActive = va, v.hTotal = ht, v.vTotal = vt, v.frameRate = rate, v.interlace = interlace;
  return v;
}

class FormatCodes : public Machines, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatCodes, LockedStableInputIsMatchedByTimingThenBySize) {
  const FormatCase& c = GetParam();
  connectSource(4);
  chip.inputs[4].timing = c.timing;
  EXPECT_EQ(Gsv_GetRxFormatCode(4), kFormatNoInput);
  ASSERT_TRUE(roundsUntil([&] { return plugRx(4) == PlugRxStable; }, 60));
  rounds(1);
  const uint8_t code = Gsv_GetRxFormatCode(4);
  if (c.expected) {
    EXPECT_EQ(VidFmt_GetName(code), c.expected) << c.what;
  } else {
    EXPECT_EQ(code, kFormatUndefined) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatCodes,
    ::testing::Values(FormatCase{"1080p60", timing(1920, 1080, 2200, 1125, 60, 0), "1920x1080x60"},
                      FormatCase{"1080i60, one field measured", timing(1920, 1080, 2200, 562, 60, 1), "1920x1080x60i"},
                      FormatCase{"1080p50", timing(1920, 1080, 2640, 1125, 50, 0), "1920x1080x50"},
                      FormatCase{"odd totals: size only", timing(1920, 1080, 2100, 1200, 60, 0), "1920x1080x60"},
                      FormatCase{"no row of that size", timing(1000, 700, 1200, 800, 60, 0), nullptr}));

TEST_F(Machines, InterlacedInputReportsLinesPerFieldAndLosingLockGives127) {
  connectSource(1);
  chip.inputs[1].timing = timing(1920, 1080, 2200, 562, 60, 1);
  ASSERT_TRUE(roundsUntil([&] { return plugRx(1) == PlugRxStable; }, 60));
  rounds(1);
  EXPECT_EQ(Gsv_GetRxVactive(1), 540);
  EXPECT_EQ(GsvBoard_Port(1, kInRx)->video->vActive, 1080);
  EXPECT_EQ(Gsv_GetRxHactive(1), 1920);
  EXPECT_EQ(Gsv_GetRxSyncPolarity(1), 3);
  EXPECT_NE(Gsv_GetRxFormatCode(1), kFormatNoInput);
  chip.inputs[1].plus5v = false;  // the source is unplugged
  rounds(1);
  EXPECT_EQ(Gsv_GetRxFormatCode(1), kFormatNoInput);
  EXPECT_EQ(Gsv_GetRxHactive(1), 1920);  // the measurement stays
}

TEST_F(Machines, OutputVideoCodeIsTakenOnlyWhileTheBusIsReadyAndFlagsOnlyAChange) {
  AvPort* in = GsvBoard_Port(5, kOutVideoIn);
  chip.outputValid[0] = false;
  rounds(2);
  in->video->vic = 0;  // the daemon's code (16 at start) now differs from the port's
  rounds(2);
  EXPECT_EQ(in->video->vic, 0);  // not taken while the bus is not ready
  chip.outputValid[0] = true;
  const int programmed = chip.count("LogicVideoRxProgram", 5);
  rounds(2);
  EXPECT_EQ(in->video->vic, OutFmt_GetVideoCode());
  EXPECT_EQ(chip.count("LogicVideoRxProgram", 5), programmed + 1);
  rounds(5);
  EXPECT_EQ(chip.count("LogicVideoRxProgram", 5), programmed + 1);  // unchanged code: no update flag
  EXPECT_EQ(GsvBoard_Port(6, kOutVideoIn)->video->vic, OutFmt_GetVideoCode());
}

TEST_F(Machines, IndexesOutOfRangeAnswerZeroAndRequestsAreIgnored) {
  connectSource(0);
  ASSERT_TRUE(roundsUntil([&] { return plugRx(0) == PlugRxStable; }, 60));
  rounds(1);
  for (uint8_t n : {uint8_t(5), uint8_t(6), uint8_t(200), uint8_t(255)}) {
    EXPECT_EQ(Gsv_GetRxHtotal(n), 0);
    EXPECT_EQ(Gsv_GetRxVtotal(n), 0);
    EXPECT_EQ(Gsv_GetRxHactive(n), 0);
    EXPECT_EQ(Gsv_GetRxVactive(n), 0);
    EXPECT_EQ(Gsv_GetRxSyncPolarity(n), 0);
    EXPECT_EQ(Gsv_GetRxFrameRate(n), 0);
    EXPECT_EQ(Gsv_GetRxY1Y0(n), 0);
    EXPECT_EQ(Gsv_GetRxFormatCode(n), kFormatNoInput);
    Gsv_RestartRxPort(n);
    Gsv_RequestRxHpdToggle(n);
  }
  Gsv_RestartTxLink(2);
  Gsv_RestartTxLink(255);
  rounds(3);
  EXPECT_EQ(plugRx(0), PlugRxStable);
  EXPECT_EQ(plugTx(0), PlugTxStable);
  EXPECT_EQ(plugTx(1), PlugTxStable);
  EXPECT_EQ(Gsv_GetRxHtotal(0), 2200);
}

TEST_F(Machines, RestartRxPortRunsTheFullResetPath) {
  connectSource(0);
  ASSERT_TRUE(roundsUntil([&] { return plugRx(0) == PlugRxStable; }, 60));
  out_->clear();
  Gsv_RestartRxPort(0);
  rounds(1);
  EXPECT_EQ(plugRx(0), PlugRxReset);
  EXPECT_EQ(out_->count("--------------Rx 1 Reset Port------------"), 1);
  ASSERT_TRUE(roundsUntil([&] { return plugRx(0) == PlugRxStable; }, 60));
  EXPECT_EQ(chip.count("GenerateEdid", 0), 2);  // the link reset forgot the EDID
}

}  // namespace

namespace {

// Routing runs in each input's poll once the input is locked: a DVI source
// (no AVI InfoFrame, taken as RGB 128) goes straight to the parallel output,
// the same timing from an HDMI source sending YCbCr 4:4:4 goes through Color.
TEST_F(Machines, InputsAreRoutedByWhatTheirSourcesSend) {
  connectSource(0);
  connectSource(1);
  chip.inputs[0].dvi = true;
  chip.inputs[0].timing.colorSpace = chip.inputs[1].timing.colorSpace = 2;
  chip.inputs[0].timing.colorimetry = chip.inputs[1].timing.colorimetry = 66;
  ASSERT_TRUE(roundsUntil([&] { return plugRx(0) == PlugRxStable && plugRx(1) == PlugRxStable; }, 60));
  rounds(5);
  EXPECT_EQ(AvCoreRouteCurrent(GsvBoard_Device(0)), 4);
  EXPECT_EQ(AvCoreRouteCurrent(GsvBoard_Device(1)), 5);
  EXPECT_EQ(out_->count("New Route: Rx1-Color-LogicVideoTx"), 1);
  EXPECT_EQ(out_->count("New Route: Rx1-LogicVideoTx"), 0);  // input 0 kept the route it was built with
  EXPECT_EQ(Gsv_GetRxY1Y0(0), 0);
  EXPECT_EQ(Gsv_GetRxY1Y0(1), 2);
}

}  // namespace

namespace {

// The daemon switches output 1 to DVI: the stored mode is taken by the
// output's restarted link when it reaches TransmitVideo, output 0 stays HDMI.
TEST_F(Machines, OutputModeChangeFromTheDaemonRestartsTheLinkInTheNewMode) {
  Settings_Init();
  ASSERT_TRUE(roundsUntil([&] { return plugTx(0) == PlugTxStable && plugTx(1) == PlugTxStable; }, 30));
  EXPECT_EQ(GsvBoard_Port(6, kOutTx)->txLink->hdmiMode, 1);
  out_->clear();
  ASSERT_EQ(Output_SetHdmiMode(1, 0), 0);
  ASSERT_TRUE(roundsUntil([&] { return plugTx(1) == PlugTxStable && out_->count("tx[6]Set HDMI mode") == 1; }, 30));
  EXPECT_EQ(GsvBoard_Port(6, kOutTx)->txLink->hdmiMode, 0);
  EXPECT_EQ(chip.count("TxSetHdmiMode 0", 6), 1);
  EXPECT_EQ(GsvBoard_Port(5, kOutTx)->txLink->hdmiMode, 1);
  EXPECT_EQ(out_->count("tx[5]Set HDMI mode"), 0);
}

}  // namespace
