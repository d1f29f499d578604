// The receiver side against the simulated chips: an input from plug-in to a
// stable routed signal, the measurements, packets and the equaliser.
#include <gtest/gtest.h>

#include <cctype>

#include "av_core.h"
#include "av_edid.h"
#include "chip_fixture.h"
#include "gsv.h"
#include "gsv_board.h"
#include "video_format.h"

namespace {

// A test name from a source command: "1080p60 deep 30" -> "1080p60_deep_30".
template <typename C>
std::string nameOf(const ::testing::TestParamInfo<C>& info) {
  std::string n = info.param.source;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

class Receiver : public ChipFixture {
 protected:
  // Starts with one source and runs until that input is stable.
  void stableInput(int n, const std::string& what) {
    source(n, what);
    start();
    ASSERT_TRUE(roundsUntil([&] { return plugRx(n) == PlugRxStable; }, 80)) << what;
    rounds(2);  // the interrupts of the first stable passes: packets parsed
  }
  AvRxLink& link(int n) { return *port(n, kInRx)->rxLink; }
  AvVideoInfo& video(int n) { return *port(n, kInRx)->video; }
  // Index of the first request of chip c matching, from `from` on (-1).
  template <typename P>
  static int find(const std::vector<SimRequest>& r, P pred, int from = 0) {
    for (int i = from; i < int(r.size()); ++i)
      if (pred(r[size_t(i)])) return i;
    return -1;
  }
};

TEST_F(Receiver, InputStartsUpWritesItsEdidBeforeHotPlugAndMatchesTheFormatTable) {
  source(0, "1080p60");
  start();
  ASSERT_TRUE(roundsUntil([&] { return plugRx(0) == PlugRxStable; }, 80));
  rounds(2);

  std::vector<std::string> states;
  for (const std::string& l : out_->lines())
    if (l.rfind("Port[0][0]: PlugRx", 0) == 0) states.push_back(l.substr(12));
  EXPECT_EQ(states,
            (std::vector<std::string>{"PlugRxReset", "PlugRxPullDownHpd", "PlugRxDetect", "PlugRxPlugged",
                                      "PlugRxInputLock", "PlugRxReadTiming", "PlugRxInfoUpdate", "PlugRxStable"}));

  // The EDID goes into the RAM and is released to the DDC bus before the
  // hot-plug line first goes high; the source then read it once.
  const auto reqs = requests(0);
  const int edid = find(
      reqs, [](const SimRequest& r) { return r.write && r.page == 0x10 && r.reg == 0x00 && r.data.size() == 256; });
  ASSERT_GE(edid, 0);
  const int r7d = find(
      reqs, [](const SimRequest& r) { return r.write && r.page == 0x26 && r.reg == 0x7D; }, edid);
  const int r77 = find(
      reqs, [](const SimRequest& r) { return r.write && r.page == 0x26 && r.reg == 0x77; }, edid);
  const int r74 = find(
      reqs, [](const SimRequest& r) { return r.write && r.page == 0x26 && r.reg == 0x74; }, edid);
  const int hpdHigh =
      find(reqs, [](const SimRequest& r) { return r.write && r.page == 0x00 && r.reg == 0xBB && (r.data[0] & 1); });
  ASSERT_TRUE(r7d > edid && r77 > r7d && r74 > r77) << edid << " " << r7d << " " << r77 << " " << r74;
  EXPECT_EQ(reqs[size_t(r7d)].data[0] & 0x01, 0);
  EXPECT_EQ(reqs[size_t(r77)].data[0] & 0x04, 0x04);
  EXPECT_EQ(reqs[size_t(r74)].data[0] & 0x01, 0x01);
  EXPECT_GT(hpdHigh, r74);
  EXPECT_EQ(sim_->edidReads(0), 1);
  EXPECT_EQ(sim_->edidRead(0), reqs[size_t(edid)].data);

  // Measured and matched: the format table's 1080p60 row.
  EXPECT_EQ(VidFmt_GetName(Gsv_GetRxFormatCode(0)), std::string("1920x1080x60"));
  EXPECT_EQ(out_->count("Port[0][0]: Get Vic = [10]"), 1);
  // An RGB full-range source stays on the direct route the chip was built with.
  EXPECT_EQ(AvCoreRouteCurrent(GsvBoard_Device(0)), 4);
  EXPECT_EQ(out_->countContaining("New Route:"), 0);
  // Inputs without a source wait with their EDID written and the line low.
  EXPECT_EQ(plugRx(1), PlugRxPullDownHpd);
  EXPECT_EQ(sim_->edidReads(1), 0);
  EXPECT_EQ(sim_->reg(1, 0x00, 0xBB) & 1, 0);
}

TEST_F(Receiver, RouteFollowsTheSourceThroughColourAndBackToDirect) {
  stableInput(1, "1080p60 ycbcr444 bt709");
  ASSERT_TRUE(roundsUntil([&] { return AvCoreRouteCurrent(GsvBoard_Device(1)) == 5; }, 5));
  EXPECT_EQ(out_->count("New Route: Rx1-Color-LogicVideoTx"), 1);
  source(1, "1080p60");  // the source switches to RGB full range
  ASSERT_TRUE(roundsUntil([&] { return AvCoreRouteCurrent(GsvBoard_Device(1)) == 4; }, 5));
  EXPECT_EQ(out_->count("New Route: Rx1-LogicVideoTx"), 1);
  EXPECT_EQ(Gsv_GetRxY1Y0(1), 0);
}

struct Measure {
  const char* source;
  uint16_t hTotal, vTotal, rate, vActive, vActiveAccessor;
  uint8_t interlace;
  uint16_t tmds;
  uint32_t depth;
};

class Measurements : public Receiver, public ::testing::WithParamInterface<Measure> {};

TEST_P(Measurements, TimingClockAndDepthAsTheSourceSends) {
  const Measure& m = GetParam();
  stableInput(2, m.source);
  timedRounds(1);  // a periodic re-read publishes the same
  EXPECT_EQ(Gsv_GetRxHtotal(2), m.hTotal);
  EXPECT_EQ(Gsv_GetRxVtotal(2), m.vTotal);
  EXPECT_EQ(Gsv_GetRxFrameRate(2), m.rate);
  EXPECT_EQ(Gsv_GetRxHactive(2), 1920);
  EXPECT_EQ(video(2).vActive, m.vActive);
  EXPECT_EQ(Gsv_GetRxVactive(2), m.vActiveAccessor);
  EXPECT_EQ(Gsv_GetRxInterlace(2), m.interlace);
  EXPECT_EQ(Gsv_GetRxTmdsClock(2), m.tmds);
  EXPECT_EQ(video(2).colorDepth, m.depth);
  EXPECT_EQ(Gsv_GetRxSyncPolarity(2), 3);
}

INSTANTIATE_TEST_SUITE_P(Table, Measurements,
                         ::testing::Values(Measure{"1080p60", 2200, 1125, 60, 1080, 1080, 0, 148, 24},
                                           Measure{"1080i60", 2200, 562, 60, 1080, 540, 1, 74, 24},
                                           Measure{"1080p60 deep 30", 2200, 1125, 60, 1080, 1080, 0, 148, 30},
                                           Measure{"1080p60 deep 36", 2200, 1125, 60, 1080, 1080, 0, 148, 36}),
                         nameOf<Measure>);

// The received clock drifting by a little keeps the lock; by more than 5 MHz
// the detectors restart and the lock comes back on a later pass.
TEST_F(Receiver, SmallClockDriftKeepsTheLockALargerOneRestartsTheDetectors) {
  stableInput(3, "1080p60");
  source(3, "1080p60 clock 3");
  int unlocked = 0;
  for (int i = 0; i < 6; ++i) {
    rounds(1);
    unlocked += !link(3).locked;
  }
  EXPECT_EQ(unlocked, 0);
  EXPECT_EQ(video(3).tmdsClock, 151);
  source(3, "1080p60 clock -3");  // 6 below the last measurement
  rounds(1);
  EXPECT_EQ(link(3).locked, 0);
  EXPECT_TRUE(roundsUntil([&] { return link(3).locked == 1; }, 4));
  EXPECT_EQ(video(3).tmdsClock, 145);
  EXPECT_EQ(plugRx(3), PlugRxStable);
}

struct AviCase {
  const char* source;
  uint32_t colorSpace, colorimetry;
  uint8_t vic;
};

class AviPackets : public Receiver, public ::testing::WithParamInterface<AviCase> {};

TEST_P(AviPackets, ColourAndVicComeFromTheInfoFrames) {
  const AviCase& c = GetParam();
  stableInput(4, c.source);
  EXPECT_EQ(video(4).colorSpace, c.colorSpace) << c.source;
  EXPECT_EQ(video(4).colorimetry, c.colorimetry) << c.source;
  EXPECT_EQ(video(4).vic, c.vic) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Table, AviPackets,
                         ::testing::Values(AviCase{"1080p60 ycbcr444", 2, 66, 16},       // nothing said: limited BT.709
                                           AviCase{"1080p60 ycbcr422 bt601", 1, 1, 16},  // BT.601, range by default
                                           AviCase{"1080p60 quant 0", 0, 0, 16},         // RGB, range by default
                                           AviCase{"1080p60 quant 1", 0, 64, 16},        // RGB limited
                                           AviCase{"2160p30 hdmivic 3", 0, 128, 93},     // HDMI VIC 3 at 297 MHz
                                           // At 148 MHz the HDMI VIC is cleared and the AVI's VIC stays.
                                           AviCase{"1080p60 hdmivic 3", 0, 128, 16},
                                           AviCase{"720p60 dvi", 0, 128, 0}),  // DVI: RGB, no InfoFrames
                         nameOf<AviCase>);

TEST_F(Receiver, ChannelStatusSampleRatesAreTakenAndLogged) {
  stableInput(0, "1080p60");
  EXPECT_EQ(port(0, kInRx)->audio->sampleRate, 2u);
  EXPECT_EQ(out_->count("port[0][0]: 48KHz Detected"), 1);
  const struct {
    int fs;
    uint32_t code;
    const char* line;
  } cases[] = {
      {3, 0, "port[0][0]: 32KHz Detected"},   {0, 1, "port[0][0]: 44KHz Detected"},
      {8, 3, "port[0][0]: 88KHz Detected"},   {10, 4, "port[0][0]: 96KHz Detected"},
      {12, 5, "port[0][0]: 176KHz Detected"}, {14, 6, "port[0][0]: 192KHz Detected"},
      {9, 7, "port[0][0]: HBR Detected"},     {1, 8, "port[0][0]: Audio From Stream Detected"},
  };
  for (const auto& c : cases) {
    source(0, "1080p60 fs " + std::to_string(c.fs));
    ASSERT_TRUE(roundsUntil([&] { return port(0, kInRx)->audio->sampleRate == c.code; }, 4)) << c.line;
    EXPECT_EQ(out_->count(c.line), 1) << c.line;
    EXPECT_EQ(Gsv_GetRxAudioRate(0), c.code) << c.line;
  }
}

TEST_F(Receiver, AudioIsPresentWithItsChannelCountAndN) {
  stableInput(1, "1080p60 channels 8");
  const AvAudioInfo& a = *port(1, kInRx)->audio;
  EXPECT_EQ(link(1).audioPresent, 1);
  EXPECT_EQ(a.channels, 8);
  EXPECT_EQ(a.nValue, 6144u);
  EXPECT_EQ(a.audioType, 1u);
  EXPECT_EQ(a.packetKind, 0u);
  EXPECT_EQ(a.wordLength, 11);
  // The parallel audio output is unmuted with the receiver's rate code.
  EXPECT_EQ(sim_->reg(1, 0x00, 0x9D), 0);
  EXPECT_EQ(sim_->reg(1, 0x20, 0x14) & 7, 2);
}

struct EqCase {
  const char* source;
  uint8_t mode, s0, s1, s2, speed;
};

class EqualiserBands : public Receiver, public ::testing::WithParamInterface<EqCase> {};

TEST_P(EqualiserBands, FreshRestartByReceivedClock) {
  const EqCase& c = GetParam();
  stableInput(2, c.source);
  EXPECT_EQ(lastWrite(2, 0x27, 0x0C), c.mode) << c.source;
  EXPECT_EQ(lastWrite(2, 0x27, 0x0D), c.s0) << c.source;
  EXPECT_EQ(lastWrite(2, 0x27, 0x0E), c.s1) << c.source;
  EXPECT_EQ(lastWrite(2, 0x27, 0x0F), c.s2) << c.source;
  EXPECT_EQ(lastWrite(2, 0x27, 0x61), c.speed) << c.source;
  EXPECT_EQ(lastWrite(2, 0x27, 0x3F), 51) << c.source;
  EXPECT_EQ(out_->count("Port Rx 0: Reset Adaptive EQ in Fast Mode"), 1) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Table, EqualiserBands,
                         ::testing::Values(EqCase{"480p60", 0, 7, 1, 1, 1},            // 27 MHz
                                           EqCase{"720p60", 3, 7, 1, 1, 3},            // 74 MHz
                                           EqCase{"1080p60 deep 36", 3, 7, 1, 1, 15},  // 222 MHz
                                           EqCase{"2160p30", 3, 129, 1, 1, 15},        // 297 MHz
                                           EqCase{"2160p60", 3, 129, 1, 129, 15}),     // 594 MHz
                         nameOf<EqCase>);

}  // namespace
