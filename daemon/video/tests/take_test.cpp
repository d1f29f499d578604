// Takes and the T-bar on the simulated FPGA and the virtual clock: step
// tables, the staged wait, time-outs, channel swap and copy, the ramp.
#include "take.h"

#include <gtest/gtest.h>

#include "layers.h"
#include "video_fixture.h"

namespace {

// Each layer's byte22 carries a tag, 10 to 13 on the programme and 20 to 23 on the preset, so a
// test can tell an exchange (both sides change) from a copy (the preset keeps its tag) and from no
// take at all.
class TakeTest : public VideoFixture {
 protected:
  // The base set-up resets the settings, so the tags and view numbers have to be written after it.
  void SetUp() override {
    VideoFixture::SetUp();
    u = GetUserSetting();
    v = GetViewSetting();
    // Mode 1 is the one in which a take exchanges the two channels and the T-bar starts; the tests
    // of the other behaviour set 0 themselves.
    u->workMode = 1;
    // Tell the channels apart.
    for (int n = 0; n < 4; ++n) {
      u->pgmLayer[n].byte22 = uint8_t(10 + n);
      v->pstLayer[n].byte22 = uint8_t(20 + n);
    }
    // Two different numbers, so that a take which exchanges them shows as currentView 7 and one
    // that does not as 3.
    u->currentView = 3;
    u->lastView = 7;
  }
  // The time goes into the record of output 0. Takes that shorten it for their own run have to put
  // this value back, which CutAndTypeThreeTakeInOneMillisecond checks.
  void setTransition(int effect, uint32_t ms) {
    u->transitionEffect = uint8_t(effect);
    u->outputTiming[0].transitionTimeMs = ms;
  }
  // Bit 1 of the status register is set while bank A is on the programme output. A completed take
  // flips it, so tests compare it before and after.
  bool bankA() { return (reg(0, G_TAKE_STATUS) & 2) != 0; }
  UserSetting* u = nullptr;
  ViewSetting* v = nullptr;
};

// One row of the step table. A mix value other than 0 makes the row a mix, and wipe_h and wipe_v
// are then not read; with mix 0 both wipe steps are compared.
struct StepCase {
  int effect;
  uint32_t ms;
  VideoFormatIndex format;
  uint32_t effect_reg, mix, wipe_h, wipe_v;  // 0: not written
};
class EffectSteps : public TakeTest, public testing::WithParamInterface<StepCase> {};

// Mix steps are cut to whole numbers, 1228800 / 60 / 1000 = 20.48 giving 20. Wipe steps are
// rounded up so that the last frame reaches the edge: 1101 / 60 = 18.35 gives 19, and 640 / 120 =
// 5.33 gives 6. Both kinds are limited to 1023.
TEST_P(EffectSteps, Registers) {
  const StepCase c = GetParam();
  OutFmt_SetFormat(0, c.format, 0);
  setTransition(c.effect, c.ms);
  // Setting the format may write registers too; from here the log holds what Take_ProgramEffect
  // sends.
  sim.clearLog();
  Take_ProgramEffect();
  EXPECT_EQ(reg(0, G_EFFECT), c.effect_reg);
  // The step register of the other kind must see no write at all. Reading its value would not show
  // that, because reg() also returns what an earlier step left there.
  if (c.mix) {
    EXPECT_EQ(reg(0, G_MIX_STEP), c.mix);
    EXPECT_TRUE(writesOf(0, G_WIPE_STEP_H).empty());
  } else {
    EXPECT_EQ(reg(0, G_WIPE_STEP_H), c.wipe_h);
    EXPECT_EQ(reg(0, G_WIPE_STEP_V), c.wipe_v);
    EXPECT_TRUE(writesOf(0, G_MIX_STEP).empty());
  }
  // The wipe area is expected to be the output size for mixes as well.
  EXPECT_EQ(reg(0, G_WIPE_W), uint32_t(GetOutputWidth()));
  EXPECT_EQ(reg(0, G_WIPE_H), uint32_t(GetOutputHeight()));
}

INSTANTIATE_TEST_SUITE_P(Table, EffectSteps,
                         testing::Values(StepCase{5, 1000, 10, 5, 20, 0, 0},     // 1228800 / 60 / 1000
                                         StepCase{5, 5, 10, 5, 1023, 0, 0},      // 4096 clamped
                                         StepCase{5, 3000, 12, 5, 8, 0, 0},      // 50 Hz
                                         StepCase{5, 0, 10, 5, 1023, 0, 0},      // no time: 1 ms
                                         StepCase{2, 9, 10, 5, 1023, 0, 0},      // 9 ms or less is a mix
                                         StepCase{1, 1000, 10, 1, 0, 16, 9},     // half size over 60 frames
                                         StepCase{2, 1000, 10, 2, 0, 32, 18},    // whole size
                                         StepCase{13, 1000, 10, 13, 0, 8, 18},   // a quarter of the width
                                         StepCase{15, 1000, 10, 15, 0, 19, 19},  // radius 1101
                                         StepCase{2, 100, 10, 2, 0, 320, 180},   // 6 frames
                                         StepCase{2, 10, 10, 2, 0, 1023, 1023},  // no whole frame: 1, clamped
                                         StepCase{7, 2000, 2, 7, 0, 6, 3}));     // 1280x720 halves over 120 frames

// The settings have to follow the FPGA: once the bank flips, the layers, the view number and
// layerPageSwap must all describe the new programme channel.
TEST_F(TakeTest, TakeWaitsWhatTheFpgaNeedsAndSwapsChannels) {
  setTransition(5, 1000);
  const bool bank_before = bankA();
  const uint32_t start = GetSysTick();
  // Capturing starts before the take. The first printedLine call ends it, and later calls search
  // the text collected by then.
  capture();
  EXPECT_EQ(Take_Execute(0), 1);
  const uint32_t spent = GetSysTick() - start;
  // 52 frames of step 20 at 60 Hz: the simulator is done after 866 ms; the
  // wait sleeps 600 ms, then polls every 5 ms.
  EXPECT_GE(spent, 866u);
  // The slack is one 5 ms poll that just missed the end of the take, plus 4 ms for the layer
  // check.
  EXPECT_LE(spent, 866u + 5 + 4);
  EXPECT_NE(bankA(), bank_before);
  EXPECT_EQ(u->layerPageSwap, bankA() ? 1 : 0);
  EXPECT_EQ(u->pgmLayer[0].byte22, 20);
  // Layer 3 stands for the other direction of the exchange: the former programme tag 10 + 3 is now
  // in the preset.
  EXPECT_EQ(v->pstLayer[3].byte22, 13);
  EXPECT_EQ(u->currentView, 7);
  EXPECT_EQ(u->view.pstLayer[0].byte22, 10) << "the live view stored";
  EXPECT_EQ(reg(0, G_TAKE_CTRL) & 1, 0u);
  // Bits 8 to 11 hold the routing, 6 in this mode; direct mode expects 14.
  EXPECT_EQ((reg(0, G_TAKE_CTRL) >> 8) & 0xF, 6u);
  EXPECT_FALSE(printedLine("time out"));
  EXPECT_TRUE(printedLine(">>TakePreviewToProgram>>\r"));
  EXPECT_TRUE(printedLine("take effectmode=5,effectTime=1000\r\n"));
}

// With an FPGA that does not report completion, each wait must run into its limit and the take
// must still return 1 and exchange the settings.
TEST_F(TakeTest, TakeThatNeverCompletesTimesOutAndStillSwaps) {
  setTransition(5, 1000);
  sim.setTakeNever();
  capture();
  const uint32_t start = GetSysTick();
  EXPECT_EQ(Take_Execute(0), 1);
  const uint32_t spent = GetSysTick() - start;
  EXPECT_TRUE(printedLine("---------------------------!!!!FPGA take time out---1111111111\r"));
  EXPECT_TRUE(printedLine("---------------------------!!!!FPGA take time out---22222222222\r"));
  EXPECT_TRUE(printedLine("---------------------------!!!!FPGA take end time out---33333333333\r"));
  // 3/5 t + t + 300 + 50, and the 4 ms of the layer check.
  EXPECT_GE(spent, 600u + 1000 + 300 + 50);
  // For t = 1000 the waits add up to 1950 ms; 4 ms of layer check and 15 ms of polling slack put
  // the upper limit at 1969.
  EXPECT_LE(spent, 600u + 1000 + 300 + 50 + 4 + 15);
  EXPECT_EQ(u->pgmLayer[0].byte22, 20);
  // Bit 0 has to be clear after a time-out too, as after a normal take.
  EXPECT_EQ(reg(0, G_TAKE_CTRL) & 1, 0u);
}

TEST_F(TakeTest, DirectModeCopiesAndRoutesByBank) {
  u->workMode = 0;
  setTransition(2, 500);
  // The status is set directly in the simulator, so the take starts from bank A and has to end on
  // bank B.
  sim.setReg(FpgaAddr(0, G_TAKE_STATUS), 2);  // bank A on the programme output
  Take_PrepareRouting();
  EXPECT_EQ((reg(0, G_TAKE_CTRL) >> 8) & 0xF, 14u);
  EXPECT_EQ(Take_Execute(0), 1);
  EXPECT_FALSE(bankA());
  EXPECT_EQ((reg(0, G_TAKE_CTRL) >> 8) & 0xF, 14u) << "bank B now on the programme output";
  // The programme takes over tag 21 while the preset keeps it. An exchange would have left 11 in
  // the preset.
  EXPECT_EQ(u->pgmLayer[1].byte22, 21);
  EXPECT_EQ(v->pstLayer[1].byte22, 21) << "copied, not exchanged";
  EXPECT_EQ(u->currentView, 3);
}

// The panel's take re-applies the preset first, and that refresh switches
// off a layer whose input shows no picture: the layer goes on air only with
// one, and the programme's former layer (off) comes back to the preset.
TEST_F(TakeTest, PresetLayerGoesOnAirOnlyWhileItsInputHasAPicture) {
  // Each pass writes all the fields it depends on, since the take before it has moved sources and
  // switches between the channels.
  const struct {
    uint8_t format;
    uint8_t on_air;
  } cases[] = {{10, 1}, {kFormatNoInput, 0}};  // 1920x1080p60, none
  for (const auto& c : cases) {
    setInputFormat(0, c.format);
    v->pstLayer[0].source = 0;
    v->pstLayer[0].on = 1;
    u->pgmLayer[0].source = 1;
    u->pgmLayer[0].on = 0;
    // The two calls together must amount to one exchange: after two, source 1 would be back on the
    // programme.
    Take_ExecuteFast(1);
    Take_ExecuteFast(0);
    EXPECT_EQ(u->pgmLayer[0].source, 0) << int(c.format);
    EXPECT_EQ(u->pgmLayer[0].on, c.on_air) << int(c.format);
    EXPECT_EQ(v->pstLayer[0].source, 1) << int(c.format);
    EXPECT_EQ(v->pstLayer[0].on, 0) << int(c.format);
  }
}

// A cut has to ignore the 2000 ms set. Were that time used, the first sleep of 3/5 t alone would
// last 1200 ms, far over the 20 ms allowed here.
TEST_F(TakeTest, CutAndTypeThreeTakeInOneMillisecond) {
  setTransition(4, 2000);
  sim.setTakeTimeMs(0);
  const uint32_t start = GetSysTick();
  Take_Execute(0);
  EXPECT_LT(GetSysTick() - start, 20u);
  EXPECT_EQ(reg(0, G_EFFECT), 5u);
  // One millisecond gives 1228800 / 60 / 1 = 20480, limited to 1023.
  EXPECT_EQ(reg(0, G_MIX_STEP), 1023u);
  EXPECT_EQ(u->outputTiming[0].transitionTimeMs, 2000u) << "restored";
  setTransition(2, 2000);
  Take_Execute(3);
  EXPECT_EQ(reg(0, G_EFFECT), 5u);
  // Type 2 is refused with 0.
  EXPECT_EQ(Take_Execute(2), 0);
  capture();
  Take_ExecuteFast(0);
  // The fast take keeps the effect number but runs with 5 ms, which the step table turns into a
  // mix. The stored time must read 2000 again afterwards.
  EXPECT_TRUE(printedLine("take effectmode=2,effectTime=5\r\n"));
  EXPECT_EQ(u->outputTiming[0].transitionTimeMs, 2000u);
}

// The ramp is computed from elapsed time, so uneven calls of TBar_Task must neither overshoot,
// step back, nor arrive early.
TEST_F(TakeTest, TBarReachesItsTargetExactlyOnIrregularPasses) {
  setTransition(5, 1000);
  ASSERT_EQ(SetManualTakeStart(), 1);
  EXPECT_TRUE(TBar_IsActive());
  EXPECT_EQ(reg(0, G_TAKE_CTRL) & 2, 2u) << "manual mix";
  clock.advanceMs(40);
  SetManualAlpha(512);
  EXPECT_EQ(TBar_GetValue(), 512);
  // The ramp takes half a millisecond for each unit of travel: 512 / 2 = 256 ms.
  EXPECT_EQ(TBar_GetRemaining(), 256);
  const uint32_t start = GetSysTick();
  // The gaps add up to 256, the length of the ramp, so the last pass falls on its end if the calls
  // in between take no virtual time. Each gap is 5 ms or more, long enough to pass the gate that
  // the next test checks.
  const uint32_t gaps[] = {7, 5, 13, 6, 31, 5, 9, 17, 5, 22, 8, 50, 11, 5, 19, 6, 12, 25};
  size_t k = 0;
  uint16_t last = 0;
  while (GetSysTick() - start < 256) {
    clock.advanceMs(gaps[k++ % (sizeof gaps / sizeof gaps[0])]);
    TBar_Task();
    EXPECT_GE(TBar_GetPosition(), last);
    last = TBar_GetPosition();
    // Before the time is up the bar must still be short of its target.
    if (GetSysTick() - start < 256) {
      EXPECT_LT(TBar_GetPosition(), 512);
    }
  }
  EXPECT_EQ(TBar_GetPosition(), 512);
  EXPECT_EQ(reg(0, G_TBAR_MIX), 512u);
  EXPECT_EQ(TBar_GetRemaining(), 0);
}

TEST_F(TakeTest, TBarRampTimesAndPassGate) {
  setTransition(2, 1000);
  ASSERT_EQ(SetManualTakeStart(), 1);
  EXPECT_EQ(reg(0, G_TAKE_CTRL) & 4, 4u) << "manual wipe";
  clock.advanceMs(10);
  SetManualAlpha(100);
  // 100 units would give 50 ms; short moves are stretched to 200.
  EXPECT_EQ(TBar_GetRemaining(), 200);
  TBar_Task();
  clock.advanceMs(2);
  // The return value is 1 here although the pass was skipped, so it does not tell whether the bar
  // moved.
  EXPECT_EQ(TBar_Task(), 1);  // not due: nothing moved
  EXPECT_EQ(TBar_GetPosition(), 0);
  clock.advanceMs(200);
  TBar_Task();
  EXPECT_EQ(TBar_GetPosition(), 100);
  // The wipe edge is rounded up: 100 x 1920 / 1024 = 187.5 becomes 188, and 100 x 1080 / 1024 =
  // 105.5 becomes 106.
  EXPECT_EQ(reg(0, G_TBAR_WIPE_H), (100u * 1920 + 1023) / 1024);
  EXPECT_EQ(reg(0, G_TBAR_WIPE_V), (100u * 1080 + 1023) / 1024);
  SetManualAlpha(5000);
  // Values above the end of travel are limited to 1024. The way left from 100 is 924 units, so 462
  // ms.
  EXPECT_EQ(TBar_GetValue(), 1024);
  EXPECT_EQ(TBar_GetRemaining(), 462);
}

// In direct mode the start returns 0, and a bar value sent all the same must change no state and
// reach no register.
TEST_F(TakeTest, TBarOnlyInPreviewProgramMode) {
  u->workMode = 0;
  sim.clearLog();
  EXPECT_EQ(SetManualTakeStart(), 0);
  SetManualAlpha(600);
  EXPECT_FALSE(TBar_IsActive());
  EXPECT_EQ(TBar_GetValue(), 0);
  EXPECT_TRUE(registerTransfers().empty());
}

TEST_F(TakeTest, CutEffectJumpsToTheEnd) {
  setTransition(4, 1000);
  ASSERT_EQ(SetManualTakeStart(), 1);
  EXPECT_EQ(reg(0, G_EFFECT), 5u);
  // A cut has no positions in between: 1000 leaves the bar at 0, while 1021 counts as the end and
  // sets 1024 at once, without a ramp.
  SetManualAlpha(1000);
  EXPECT_EQ(TBar_GetValue(), 0);
  EXPECT_EQ(reg(0, G_TBAR_MIX), 0u);
  const bool bank_before = bankA();
  SetManualAlpha(1021);
  EXPECT_EQ(reg(0, G_TBAR_MIX), 1024u);
  EXPECT_EQ(TBar_GetRemaining(), 0);
  capture();
  TBar_Exit();
  EXPECT_TRUE(printedLine("exit tbar finished\r"));
  EXPECT_NE(bankA(), bank_before);
  EXPECT_EQ(u->pgmLayer[0].byte22, 20);
  // Mask 6 covers both manual bits, 2 for mix and 4 for wipe.
  EXPECT_EQ(reg(0, G_TAKE_CTRL) & 6, 0u) << "manual mode off";
  EXPECT_FALSE(TBar_IsActive());
}

TEST_F(TakeTest, TBarBackToTheStartLeavesTheChannels) {
  setTransition(5, 1000);
  ASSERT_EQ(SetManualTakeStart(), 1);
  SetManualAlpha(300);
  // 60 passes of 5 ms are 300 ms, enough for the 200 ms that a move of 300 units takes.
  for (int k = 0; k < 60; ++k) {
    clock.advanceMs(5);
    TBar_Task();
  }
  EXPECT_EQ(TBar_GetPosition(), 300);
  SetManualAlpha(0);
  const bool bank_before = bankA();
  capture();
  // No TBar_Task runs after the target was set to 0, so the exit itself has to bring the position
  // from 300 back to the start.
  TBar_Exit();
  EXPECT_TRUE(printedLine("FPGA EXIT T-BAR MODE\r"));
  EXPECT_TRUE(printedLine("exit tbar finished\r"));
  EXPECT_EQ(TBar_GetPosition(), 0);
  EXPECT_EQ(bankA(), bank_before);
  EXPECT_EQ(u->pgmLayer[0].byte22, 10);
  EXPECT_EQ(v->pstLayer[0].byte22, 20);
  EXPECT_EQ(u->currentView, 3);
}

// An exit with no bar in progress (a second exit, or one without a start)
// must not exchange the channels: the FPGA's banks did not move.
TEST_F(TakeTest, TBarExitWithoutABarLeavesTheChannels) {
  setTransition(5, 1000);
  const bool bank_before = bankA();
  TBar_Exit();
  EXPECT_EQ(u->pgmLayer[0].byte22, 10);
  EXPECT_EQ(v->pstLayer[0].byte22, 20);
  EXPECT_EQ(u->currentView, 3);

  // The second case starts a bar but does not move it. The first exit ends it at the start
  // position; the second finds no bar.
  ASSERT_EQ(SetManualTakeStart(), 1);
  TBar_Exit();
  TBar_Exit();
  EXPECT_EQ(bankA(), bank_before);
  EXPECT_EQ(u->pgmLayer[0].byte22, 10);
  EXPECT_EQ(v->pstLayer[0].byte22, 20);
  EXPECT_EQ(u->currentView, 3);
}

TEST_F(TakeTest, LayerStabilityWaitsForEveryPage) {
  sim.setLayerReady(10, false);
  const uint32_t start = GetSysTick();
  capture();
  EXPECT_EQ(checkFpgaLayerStable(), 0);
  // A page that stays not ready costs ten rounds of 2 + 10 ms, 120 ms in all, before the check
  // gives up with 0.
  EXPECT_EQ(GetSysTick() - start, 10u * (2 + 10));
  EXPECT_TRUE(printedLine("checkFpgaLayerStable=0\r\n"));
  sim.setLayerReady(10, true);
  EXPECT_EQ(checkFpgaLayerStable(), 1);
}

}  // namespace
