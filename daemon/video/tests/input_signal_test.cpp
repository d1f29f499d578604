// Timing records, SDI status decoding and the signal-change detector on the
// virtual clock, with the HDMI receivers scripted.
#include "input_signal.h"

#include <gtest/gtest.h>

#include "layers.h"
#include "scripted_chips.h"
#include "timer.h"
#include "video_fixture.h"

namespace {

constexpr uint32_t kPassMs = 5;  // the main loop's pace

// Status words of the SDI receiver: size code, rate index, flags.
constexpr uint32_t kLocked = 1u << 10, kProgressive = 1u << 13;
constexpr uint32_t sdiWord(uint32_t size, uint32_t rate, bool progressive) {
  return size | rate << 4 | kLocked | (progressive ? kProgressive : 0);
}

class InputSignalTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    capture();
    Input_ResetAllFormats();
    // Timers from an earlier test must not fire into this one.
    for (int ms = 0; ms < 6; ++ms) runTimersAfter(1000);
    Input_InitStates();
  }
  void TearDown() override {
    for (int ms = 0; ms < 6; ++ms) runTimersAfter(1000);
    VideoFixture::TearDown();
  }
  // One main-loop pass: the detector, then the deferred calls.
  void pass() {
    clock.advanceMs(kPassMs);
    Input_CheckSignalChange();
    Timer_Task();
  }
  void passFor(uint32_t ms) {
    const uint32_t end = GetSysTick() + ms;
    while (int32_t(GetSysTick() - end) < 0) pass();
  }
  // Passes until input n's stored format is `format`; the ms from now to the
  // start of the pass that stored it, or -1 after limit_ms.
  int msUntil(int n, uint8_t format, uint32_t limit_ms) {
    const uint32_t start = GetSysTick();
    while (GetSysTick() - start < limit_ms) {
      const uint32_t at = GetSysTick() + kPassMs;
      pass();
      if (GetWindowInputFormat(n) == format) return int(at - start);
    }
    return -1;
  }
  void useSdi(int n) {
    GetUserSetting()->inputCfg[n].sourceSelect = 1;
    GetUserSetting()->inputCfg[n].sourceType = 3;
  }
  ScriptedChips chips;
};

TEST_F(InputSignalTest, TimingRecordsByFormat) {
  ScriptedChips::Port& p = ScriptedChips::port(2);
  p.hTotal = 2100;
  p.vTotal = 1250;
  p.hActive = 1900;
  p.vActive = 1200;
  p.polarity = 3;
  p.rate = 48;
  ScriptedChips::port(4) = p;

  Input_FillTiming(2, 126);  // no table row: the chip's measurement
  const TimingRecord& t = GetUserSetting()->inputTiming[2];
  EXPECT_EQ(t.formatIndex, 126);
  EXPECT_EQ(t.hTotal, 2100);
  EXPECT_EQ(t.vTotal, 1250);
  EXPECT_EQ(t.hActive, 1900);
  EXPECT_EQ(t.vActiveField, 1200);
  EXPECT_EQ(t.syncPolarity, 3);
  EXPECT_EQ(t.rate, 48);
  EXPECT_EQ(t.hStart, 0);
  EXPECT_EQ(t.hSyncWidth, 0);

  // Input 4's receiver is measured too: the table's 1024x768 stand-in for
  // 126 would place it at a size it does not have.
  Input_FillTiming(4, 126);
  EXPECT_EQ(GetUserSetting()->inputTiming[4].hActive, 1900);

  Input_FillTiming(2, 38);  // 1920x1080x60i: the table row, height per field
  EXPECT_EQ(t.hActive, 1920);
  EXPECT_EQ(t.vActiveField, 540);
  EXPECT_EQ(t.hTotal, VidFmt_GetHTotal(38));
  EXPECT_EQ(t.hStart, VidFmt_GetHStart(38));
  EXPECT_EQ(t.rate, VidFmt_GetRate(38));

  Input_FillTiming(2, 127);
  EXPECT_EQ(t.formatIndex, 127);
  EXPECT_EQ(t.hActive, 0);
  EXPECT_EQ(t.hTotal, 0);
  EXPECT_EQ(t.rate, 0);
  EXPECT_EQ(GetInputWidth(2), 0);
  EXPECT_EQ(GetInputWidth(99), 0) << "ports outside the table read 0";
}

TEST_F(InputSignalTest, SdiStatusDecoding) {
  struct Case {
    uint32_t word;
    uint8_t format;
  };
  const Case cases[] = {
      {sdiWord(0, 6, false), 63},   // 1080i59.94
      {sdiWord(0, 5, false), 39},   // 1080i50
      {sdiWord(0, 7, false), 38},   // 1080i60
      {sdiWord(0, 11, true), 10},   // 1080p60
      {sdiWord(3, 2, true), 21},    // 1080p23.98 by the second 1080 code
      {sdiWord(1, 11, true), 2},    // 720p60
      {sdiWord(1, 6, false), 127},  // no interlaced 720
      {sdiWord(4, 10, true), 127},  // 720x480 at 59.94 has no row
      {sdiWord(4, 11, true), 0},    // 720x480p60
      {sdiWord(4, 7, false), 36},   // 480i60
      {sdiWord(5, 5, false), 37},   // 576i50
      {sdiWord(2, 3, true), 117},   // 2048x1080p24
      {sdiWord(2, 4, true), 127},   // 47.95 Hz: no row
      {sdiWord(6, 11, true), 127},  // unknown size
      {sdiWord(0, 12, true), 127},  // rate index beyond the table
      {sdiWord(0, 11, true) & ~kLocked, 127},
  };
  for (const Case& c : cases) {
    sim.setSdiStatus(1, c.word);
    EXPECT_EQ(SDI_GetInputFormat(1), c.format) << std::hex << c.word;
  }
  sim.setSdiStatus(3, sdiWord(0, 6, false) | 1u << 14 | 2u << 16 | 1u << 8);
  EXPECT_EQ(SDI_GetInputFormat(3), 63);
  const SdiStatus& s = SDI_GetStatus(3);
  EXPECT_EQ(s.locked, 1);
  EXPECT_EQ(s.interlaced, 1);
  EXPECT_EQ(s.levelB, 1);
  EXPECT_EQ(s.audioCode, 2);
  EXPECT_EQ(s.transferMode, 1);
  EXPECT_EQ(s.rate, 59);
  EXPECT_EQ(s.sizeCode, 5u);

  sim.clearLog();
  EXPECT_EQ(SDI_GetInputFormat(4), 127);
  EXPECT_TRUE(registerTransfers().empty()) << "SDI inputs above 3 are not read";
}

TEST_F(InputSignalTest, StartHoldThenNoInputUntilTheSignalSettles) {
  // Input 0 held 720p60 when the daemon stopped; its source is there now.
  Input_FillTiming(0, 2);
  ScriptedChips::setFormat(0, 10);
  passFor(9990);
  EXPECT_EQ(GetWindowInputFormat(0), 2) << "the stored format is kept for 10 s";
  EXPECT_EQ(msUntil(0, 127, 100), 10);
  const int settled = msUntil(0, 10, 3000);
  EXPECT_GE(settled, 2000);
  EXPECT_LE(settled, 2030);
}

// A steady input 0, then the chip or the SDI receiver changes at t = 0.
struct Timeline {
  const char* what;
  bool sdi;
  uint8_t before, after;
  int fromMs, toMs;  // when the new format is stored
};
const Timeline kTimelines[] = {
    {"HDMI signal arrives: 20 ms, then 2 s to settle", false, 127, 10, 2020, 2045},
    {"SDI signal arrives: 20 ms", true, 127, 10, 20, 45},
    {"HDMI format change on a steady input: 50 ms", false, 10, 2, 50, 65},
    {"SDI format change on a steady input: at once", true, 10, 2, 0, 15},
    {"HDMI signal lost", false, 10, 127, 0, 15},
    {"SDI signal lost", true, 10, 127, 0, 15},
};

TEST_F(InputSignalTest, DetectorTimelines) {
  // The SDI receiver's word for each format the cases use (0: unlocked).
  auto sdi_of = [](uint8_t format) {
    return format == 2 ? sdiWord(1, 11, true) : format == 10 ? sdiWord(0, 11, true) : 0;
  };
  for (const Timeline& t : kTimelines) {
    SCOPED_TRACE(t.what);
    GetUserSetting()->inputCfg[0].sourceSelect = t.sdi ? 1 : 0;
    ScriptedChips::setFormat(0, t.sdi ? 127 : t.before);
    sim.setSdiStatus(0, t.sdi ? sdi_of(t.before) : 0);
    RefreshWindowInputFormat(0);  // applied at once, the detector steady or waiting
    ASSERT_EQ(GetWindowInputFormat(0), t.before);
    passFor(100);
    ASSERT_EQ(GetWindowInputFormat(0), t.before);

    ScriptedChips::setFormat(0, t.sdi ? 127 : t.after);
    sim.setSdiStatus(0, t.sdi ? sdi_of(t.after) : 0);
    const int ms = msUntil(0, t.after, 3000);
    EXPECT_GE(ms, t.fromMs);
    EXPECT_LE(ms, t.toMs);
    passFor(3000);
    EXPECT_EQ(GetWindowInputFormat(0), t.after) << "and it stays";
  }
}

TEST_F(InputSignalTest, ColourFormatChangeAloneKeepsTheInputSteady) {
  ScriptedChips::setFormat(1, 10);
  RefreshWindowInputFormat(1);
  passFor(100);
  forgetPrinted();
  ScriptedChips::port(1).y1y0 = 2;
  passFor(3000);
  EXPECT_EQ(GetWindowInputFormat(1), 10);
  EXPECT_FALSE(printedLine("resetInputFormat")) << "nothing was re-applied";
  EXPECT_FALSE(printedLine("Signal Change port=1"));
}

TEST_F(InputSignalTest, ColourFormatChangeOnReturningSignalCostsTheSettleTime) {
  ScriptedChips::setFormat(2, 10);
  RefreshWindowInputFormat(2);
  ScriptedChips::setFormat(2, 127);
  passFor(100);
  ASSERT_EQ(GetWindowInputFormat(2), 127);
  ScriptedChips::port(2).y1y0 = 1;
  ScriptedChips::setFormat(2, 10);
  const int ms = msUntil(2, 10, 3000);
  EXPECT_GE(ms, 2020);
  EXPECT_LE(ms, 2045);
}

struct Unplug {
  int port;
  uint32_t ms;
  std::vector<int> pulses;
};
const Unplug kUnplugs[] = {
    {0, 4000, {}},    // back in time: no pulse
    {0, 5100, {0}},   // one pulse, 5 s after the loss
    {3, 12000, {3}},  // one pulse however long it stays away
    {4, 6000, {}},    // input 4's receiver never gets one
};

TEST_F(InputSignalTest, HotPlugPulseAfterFiveSecondsWithoutSignal) {
  for (const Unplug& u : kUnplugs) {
    SCOPED_TRACE("port " + std::to_string(u.port) + " for " + std::to_string(u.ms) + " ms");
    ScriptedChips::hotPlugPulses().clear();
    ScriptedChips::setFormat(u.port, 10);
    RefreshWindowInputFormat(u.port);
    passFor(100);
    ScriptedChips::setFormat(u.port, 127);
    passFor(u.ms);
    ScriptedChips::setFormat(u.port, 10);
    passFor(8000);
    EXPECT_EQ(ScriptedChips::hotPlugPulses(), u.pulses);
    EXPECT_EQ(GetWindowInputFormat(u.port), 10);
  }
}

TEST_F(InputSignalTest, EachLossOfASteadySignalRearmsTheFullFiveSeconds) {
  ScriptedChips::setFormat(1, 10);
  RefreshWindowInputFormat(1);
  ScriptedChips::setFormat(1, 127);
  passFor(3000);
  ScriptedChips::setFormat(1, 10);
  ASSERT_GT(msUntil(1, 10, 3000), 0);
  ScriptedChips::setFormat(1, 127);  // lost again: 5 s from here
  passFor(4500);
  EXPECT_TRUE(ScriptedChips::hotPlugPulses().empty());
  passFor(600);
  EXPECT_EQ(ScriptedChips::hotPlugPulses(), std::vector<int>{1});
}

TEST_F(InputSignalTest, CropIsResetOnANewSizeOnly) {
  InputCfg& cfg = GetUserSetting()->inputCfg[3];
  InputCropSnapshot& seen = GetViewSetting()->inputCropSnapshot[3];
  seen.measuredWidth = 1920;
  seen.measuredHeight = 1080;
  cfg.cropX = 100;
  cfg.cropWidth = 800;
  Input_SetFormat(3, 11);  // 1920x1080 at 59.94: the same size
  EXPECT_EQ(cfg.cropX, 100);
  EXPECT_EQ(cfg.cropWidth, 800);
  Input_SetFormat(3, 127);  // no input is no new size
  EXPECT_EQ(cfg.cropWidth, 800);
  Input_SetFormat(3, 2);  // 1280x720
  EXPECT_EQ(cfg.cropX, 0);
  EXPECT_EQ(cfg.cropY, 0);
  EXPECT_EQ(cfg.cropWidth, 4096);
  EXPECT_EQ(cfg.cropHeight, 2160);
  EXPECT_EQ(seen.measuredWidth, 1280);
  EXPECT_EQ(seen.measuredHeight, 720);
  EXPECT_TRUE(printedLine("-------resetInputFormat inter_port=3,format=2"));
}

TEST_F(InputSignalTest, SourceChangeAppliesTheNewPortAtOnce) {
  sim.setSdiStatus(2, sdiWord(0, 6, false));
  ScriptedChips::setFormat(2, 10);
  Input_SetSource(2, 1);  // the SDI receiver of input 2 (port 7)
  EXPECT_EQ(GetWindowInputFormat(2), 63);
  EXPECT_EQ(GetUserSetting()->inputTiming[7].formatIndex, 63);
  EXPECT_EQ(Input_GetHeight(2), 540);
  Input_SetSource(2, 0);
  EXPECT_EQ(GetWindowInputFormat(2), 10);
  passFor(200);
  EXPECT_EQ(GetWindowInputFormat(2), 10) << "the detector resumes steady";
}

TEST_F(InputSignalTest, SteadyPassesReadTheSdiStatusOnceAndTheChipsOnly) {
  useSdi(0);
  sim.setSdiStatus(0, sdiWord(0, 11, true));
  RefreshWindowInputFormat(0);
  for (int n = 1; n < 5; ++n) {
    ScriptedChips::setFormat(n, 10);
    RefreshWindowInputFormat(n);
  }
  pass();
  sim.clearLog();
  pass();
  const auto transfers = registerTransfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].kind, SimTransfer::Read);
  EXPECT_EQ(transfers[0].address, FpgaAddr(1, P_SDI_STATUS));
}

}  // namespace
