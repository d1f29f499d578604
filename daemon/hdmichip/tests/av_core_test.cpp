// The port model: trees, their walks and refusals, events, routing and the
// core's half of the processing ports.
#include "av_core.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "driver_fixture.h"
#include "gsv.h"
#include "gsv_board.h"
#include "gsv_transport.h"

namespace {

// ---- routing on the built board ----

class Routing : public DriverFixture {
 protected:
  AvDevice* dev() { return GsvBoard_Device(0); }
  AvPort* port(int i) { return GsvBoard_Port(0, i); }
  // Writes the receiver's video record by hand and marks the link locked, since AvCoreRouteStep
  // leaves the route alone on an unlocked input.
  void signal(uint32_t space, uint32_t colorimetry, uint16_t mhz, uint8_t interlace = 0) {
    AvVideoInfo& v = *port(kInRx)->video;
    v.colorSpace = space;
    v.colorimetry = colorimetry;
    v.tmdsClock = mhz;
    v.interlace = interlace;
    port(kInRx)->rxLink->locked = 1;
  }
};

struct RouteCase {
  const char* what;
  uint32_t space, colorimetry;
  uint16_t mhz;
  uint8_t interlace;
  // 4 goes straight to the logic output, 5 passes through Color and 6 through Scaler, as the log
  // lines in the test show.
  uint8_t route;
};

class RouteTable : public Routing, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteTable, DecidesConnectsAndLogsOnce) {
  const RouteCase& c = GetParam();
  // Start from another route, so the decision has something to change.
  AvCoreRouteApply(dev(), c.route == 6 ? 5 : 6);
  out_->clear();
  signal(c.space, c.colorimetry, c.mhz, c.interlace);
  EXPECT_EQ(AvCoreRouteStep(dev()), 0);
  EXPECT_EQ(AvCoreRouteCurrent(dev()), c.route) << c.what;
  const char* line = c.route == 4   ? "New Route: Rx1-LogicVideoTx"
                     : c.route == 5 ? "New Route: Rx1-Color-LogicVideoTx"
                                    : "New Route: Rx1-Scaler-LogicVideoTx";
  EXPECT_EQ(out_->lines(), std::vector<std::string>{line}) << c.what;
  // Deciding the same route again connects and logs nothing.
  const auto calls = chip.calls.size();
  EXPECT_EQ(AvCoreRouteStep(dev()), 0);
  EXPECT_EQ(out_->lines().size(), 1u);
  EXPECT_EQ(chip.calls.size(), calls);
}

// The last two rows differ only in clock: interlaced YCbCr 4:2:2 at 27 MHz goes straight through,
// at 74 MHz through Color. The row at 297 MHz has the colour values of the first row, so the clock
// alone moves it from route 4 to 6.
INSTANTIATE_TEST_SUITE_P(Table, RouteTable,
                         ::testing::Values(RouteCase{"RGB, code 128, 148 MHz", 0, 128, 148, 0, 4},
                                           RouteCase{"RGB, quantization left at default (code 0)", 0, 0, 148, 0, 5},
                                           RouteCase{"YCbCr 4:4:4 BT.709 limited", 2, 66, 148, 0, 5},
                                           RouteCase{"YCbCr 4:2:2", 1, 66, 148, 0, 5},
                                           RouteCase{"297 MHz, above the 180 MHz logic output", 0, 128, 297, 0, 6},
                                           RouteCase{"4:2:0 at 594 MHz", 3, 66, 594, 0, 6},
                                           RouteCase{"4:2:0 at 148 MHz: colour needs the scaler", 3, 66, 148, 0, 6},
                                           RouteCase{"interlaced 27 MHz YCbCr", 1, 66, 27, 1, 4},
                                           RouteCase{"interlaced 74 MHz YCbCr", 1, 66, 74, 1, 5}));

// The 297 MHz signal would choose route 6 if locked; clearing the lock after signal() must leave
// route 4 from the build, with nothing logged.
TEST_F(Routing, UnlockedInputKeepsItsRoute) {
  signal(0, 128, 297);
  port(kInRx)->rxLink->locked = 0;
  out_->clear();
  EXPECT_EQ(AvCoreRouteStep(dev()), 0);
  EXPECT_EQ(AvCoreRouteCurrent(dev()), 4);  // as built
  EXPECT_TRUE(out_->lines().empty());
}

TEST_F(Routing, OnlyInputChipsRoute) {
  EXPECT_EQ(AvCoreRouteStep(GsvBoard_Device(6)), -4);
  EXPECT_EQ(AvCoreRouteStep(GsvBoard_Device(5)), -4);  // its first port is a transmitter
  AvDevice other = *dev();
  other.type = 4;
  EXPECT_EQ(AvCoreRouteStep(&other), -4);
}

// Color and Scaler take turns between the receiver and the logic output: bringing one in must
// clear both video links of the other and move lastProcessing. Going 5, 6, 5 checks both
// directions.
TEST_F(Routing, ConnectingScalerDetachesColorAndBack) {
  AvCoreRouteApply(dev(), 5);
  AvPort* color = port(kInColor);
  AvPort* scaler = port(kInScaler);
  AvPort* out = port(kInVideoOut);
  ASSERT_EQ(out->videoSource, color);
  ASSERT_EQ(color->videoSource, port(kInRx));
  EXPECT_EQ(dev()->lastProcessing, color);
  AvCoreRouteApply(dev(), 6);
  EXPECT_EQ(color->videoSource, nullptr);
  EXPECT_EQ(color->videoSink, nullptr);
  EXPECT_EQ(out->videoSource, scaler);
  EXPECT_EQ(dev()->lastProcessing, scaler);
  AvCoreRouteApply(dev(), 5);
  EXPECT_EQ(scaler->videoSource, nullptr);
  EXPECT_EQ(scaler->videoSink, nullptr);
  EXPECT_EQ(out->videoSource, color);
  // The receiver feeds the processing port and the audio output, nothing else.
  std::set<AvPort*> sinks;
  for (AvPort* s = port(kInRx)->videoSink; s; s = s->videoNext) sinks.insert(s);
  EXPECT_EQ(sinks, (std::set<AvPort*>{color}));
  EXPECT_EQ(port(kInRx)->audioSink, port(kInAudioOut));
}

struct ColorCase {
  const char* what;
  uint32_t space, colorimetry;
  uint8_t outSpace, outColorimetry, inColorimetry;
};

class ColorTable : public Routing, public ::testing::WithParamInterface<ColorCase> {};

// AvCoreColorUpdate raises update to 3 only when a value it works out has changed, so the flag is
// cleared before each call. The chip's handler runs on both calls, changed or not, which gives the
// count of 2.
TEST_P(ColorTable, OutputFollowsTheLogicOutputsWishes) {
  const ColorCase& c = GetParam();
  AvCoreRouteApply(dev(), 5);
  signal(c.space, c.colorimetry, 148);
  AvPort* color = port(kInColor);
  color->color->update = 0;
  AvCoreColorUpdate(color);
  EXPECT_EQ(color->color->outColorSpace, c.outSpace) << c.what;
  EXPECT_EQ(color->color->outColorimetry, c.outColorimetry) << c.what;
  EXPECT_EQ(color->color->inColorimetry, c.inColorimetry) << c.what;
  EXPECT_EQ(color->color->update, 3);
  color->color->update = 0;
  AvCoreColorUpdate(color);
  EXPECT_EQ(color->color->update, 0) << "nothing changed";
  EXPECT_EQ(chip.count("ColorHandler", 0), 2);
}

// Input code 23 is turned into 1 when the output is RGB, while 71 passes through as it is. In the
// 4:2:0 row the output stays YCbCr, space 2, and takes over the input's 71.
INSTANTIATE_TEST_SUITE_P(Table, ColorTable,
                         ::testing::Values(ColorCase{"YCbCr 4:4:4 BT.709 to the RGB bus", 2, 71, 0, 128, 71},
                                           ColorCase{"RGB default range", 0, 0, 0, 128, 0},
                                           ColorCase{"4:2:0 keeps its colorimetry", 3, 71, 2, 71, 71},
                                           ColorCase{"xvYCC 601 into RGB reads as BT.601", 2, 23, 0, 128, 1}));

// Without a sink there is no output to take wishes from, so Color ends up with 15 and 255 in place
// of real values and a vic of 0. Applying route 6 then connects the Scaler, which takes vic and
// colour space from the receiver.
TEST_F(Routing, ProcessingPortsWithoutASinkAskForAnything) {
  AvCoreRouteApply(dev(), 5);
  AvPort* color = port(kInColor);
  AvCoreDisconnectVideo(port(kInVideoOut));
  ASSERT_EQ(color->videoSink, nullptr);
  AvCoreColorUpdate(color);
  EXPECT_EQ(color->color->outColorSpace, 15);
  EXPECT_EQ(color->color->inColorimetry, 255);
  EXPECT_EQ(color->color->vic, 0);

  AvCoreRouteApply(dev(), 6);
  AvPort* scaler = port(kInScaler);
  port(kInRx)->video->vic = 97;
  port(kInRx)->video->colorSpace = 3;
  scaler->scaler->update = 0;
  AvCoreScalerUpdate(scaler);
  EXPECT_EQ(scaler->scaler->inVic, 97);
  EXPECT_EQ(scaler->scaler->colorSpace, 3);
  EXPECT_EQ(scaler->scaler->update, 3);
}

// ---- events ----

TEST_F(Routing, EventsActOnTheirPortsAndUnknownCodesAreRefused) {
  // Each field is set to a different value before its event, so the change can only come from the
  // handler. Refusals are tried on the transmitter and the plain accepted codes on the receiver,
  // all with null arguments.
  AvPort* tx = GsvBoard_Port(5, kOutTx);
  AvPort* rx = port(kInRx);
  for (uint32_t code : {16u, 17u, 99u, 0xFFFFFFFFu}) EXPECT_EQ(AvCoreHandleEvent(tx, code, nullptr, nullptr), -3);
  for (uint32_t code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 14u})
    EXPECT_EQ(AvCoreHandleEvent(rx, code, nullptr, nullptr), 0);

  tx->txLink->sinkCaps = 0;
  EXPECT_EQ(AvCoreHandleEvent(tx, 13, nullptr, nullptr), 0);
  EXPECT_EQ(tx->txLink->sinkCaps, 0xFFFFFFFFu);

  tx->txHdcp->cipherMode = 0;
  tx->txLink->useDefaultEdid = 0;
  AvCoreHandleEvent(tx, 11, nullptr, nullptr);
  EXPECT_EQ(tx->txHdcp->cipherMode, 1);
  EXPECT_EQ(tx->txLink->useDefaultEdid, 1);

  rx->rxHdcp->capMode = 0;
  AvCoreHandleEvent(rx, 10, nullptr, nullptr);
  EXPECT_EQ(rx->rxHdcp->capMode, 3);

  rx->rxLink->edidState = 0;
  // Building the board may have generated an EDID already, so the test counts from here. The
  // second event 12 finds the state at ready and generates none.
  const int edids = chip.count("GenerateEdid", 0);
  AvCoreHandleEvent(rx, 12, nullptr, nullptr);
  AvCoreHandleEvent(rx, 12, nullptr, nullptr);
  EXPECT_EQ(chip.count("GenerateEdid", 0), edids + 1);
  EXPECT_EQ(rx->rxLink->edidState, kEdidReady);

  out_->clear();
  tx->txLink->hdmiMode = 0;
  tx->video->infoFlags = kInfoAviValid | kInfoGcpValid;
  AvCoreHandleEvent(tx, 7, nullptr, nullptr);
  EXPECT_EQ(out_->lines(), std::vector<std::string>{"tx[5]Set HDMI mode"});
  EXPECT_EQ(tx->txLink->hdmiMode, 1);
  EXPECT_EQ(tx->video->infoFlags, kInfoGcpValid);
  EXPECT_EQ(chip.count("TxSetHdmiMode 1", 5), 1);
}

// ---- trees on a small model of their own ----

class Trees : public ::testing::Test {
 protected:
  static constexpr int kPorts = 12;
  // The resets empty the pool and the port list before the ports are added;
  // PortsStartDisabledWithTheirRecordsFromThePool relies on this when it compares exact totals.
  void SetUp() override {
    out_ = std::make_unique<CapturedOutput>();
    chip.install();
    AvHalReset();
    AvCoreResetPorts();
    AvCoreInitDevice(&dev_, kAvDeviceTypeGsv, 0, &address_, &ports_[0]);
    // No Scaler or Color here: connecting those has a rule of its own
    // (tested on the board above).
    const AvPortType types[kPorts] = {AvPortType::HdmiRx,        AvPortType::HdmiRx,       AvPortType::LogicVideoRx,
                                      AvPortType::LogicVideoRx2, AvPortType::HdmiRx2,      AvPortType::HdmiTx,
                                      AvPortType::HdmiTx,        AvPortType::LogicVideoTx, AvPortType::LogicAudioTx,
                                      AvPortType::LogicVideoTx,  AvPortType::LogicAudioRx, AvPortType::HdmiTx};
    // A port's index picks its type from the table above, so p(0) is an HdmiRx, p(3) a
    // LogicVideoRx2 and p(5) an HdmiTx.
    for (int i = 0; i < kPorts; ++i) ASSERT_EQ(AvCoreAddPort(&dev_, &ports_[i], uint16_t(i), types[i]), 0);
  }
  void TearDown() override {
    chip.uninstall();
    AvCoreResetPorts();
    AvHalReset();
  }
  AvPort* p(int i) { return &ports_[i]; }

  // Independent checks of one tree: no port is its own ancestor, and every
  // port with a source sits exactly once in that source's sink list.
  template <typename Src, typename Next, typename Sink>
  void checkTree(Src src, Next next, Sink sink) {
    // The links are passed as member pointers so that one check serves the video and the audio
    // tree. The insert fails on a port seen before, which means a loop; a count of 0 means source
    // and sink list disagree, and 2 means a port is linked twice.
    for (int i = 0; i < kPorts; ++i) {
      std::set<AvPort*> seen{p(i)};
      for (AvPort* up = p(i)->*src; up; up = up->*src) ASSERT_TRUE(seen.insert(up).second) << "loop above " << i;
      if (AvPort* s = p(i)->*src) {
        int found = 0;
        for (AvPort* k = s->*sink; k && found < 2 * kPorts; k = k->*next) found += k == p(i);
        EXPECT_EQ(found, 1) << i;
      }
    }
  }

  ScriptedChip& chip = ScriptedChip::get();
  std::unique_ptr<CapturedOutput> out_;
  AvDevice dev_{};
  AvPort ports_[kPorts]{};
  uint32_t address_ = 0x1B000;
};

// leaf is both result and cursor: nullptr starts the walk and the last leaf continues it. Port 0
// has sinks 7 then 3, and port 3 has 6 then 5, which gives 7, 6, 5. A port without a source has no
// root and yields -3.
TEST_F(Trees, LeavesComeDepthFirstAndEndWithMinusThree) {
  ASSERT_EQ(AvCoreConnect(p(0), p(3), 0), 0);
  ASSERT_EQ(AvCoreConnect(p(3), p(5), 0), 0);
  ASSERT_EQ(AvCoreConnect(p(3), p(6), 0), 0);
  ASSERT_EQ(AvCoreConnect(p(0), p(7), 0), 0);
  std::vector<AvPort*> leaves;
  AvPort* leaf = nullptr;
  while (AvCoreNextVideoLeaf(p(0), leaf, &leaf) == 0) leaves.push_back(leaf);
  // Newest sink first in each list.
  EXPECT_EQ(leaves, (std::vector<AvPort*>{p(7), p(6), p(5)}));
  AvPort* root = nullptr;
  EXPECT_EQ(AvCoreVideoRoot(p(6), &root), 0);
  EXPECT_EQ(root, p(0));
  EXPECT_EQ(AvCoreVideoRoot(p(0), &root), -3);
  EXPECT_EQ(AvCoreNextVideoLeaf(p(5), nullptr, &leaf), -3);  // nothing below a leaf
}

// With the chain 0 to 3 to 4 in place, each refused call would close a loop: 3 to itself, 4 back
// to 0, 4 back to 3. The checks afterwards show that a refusal leaves the links untouched.
TEST_F(Trees, APortCannotBecomeItsOwnSourceDirectlyOrFurtherUp) {
  ASSERT_EQ(AvCoreConnect(p(0), p(3), 0), 0);
  ASSERT_EQ(AvCoreConnect(p(3), p(4), 0), 0);
  EXPECT_EQ(AvCoreConnect(p(3), p(3), 0), -3);
  EXPECT_EQ(AvCoreConnect(p(4), p(0), 0), -3);
  EXPECT_EQ(AvCoreConnect(p(4), p(3), 0), -3);
  EXPECT_EQ(p(0)->videoSource, nullptr);
  EXPECT_EQ(p(3)->videoSource, p(0));
  EXPECT_EQ(p(4)->videoSource, p(3));
}

// The last argument of AvCoreConnect picks the tree: 0 video, 1 audio, 2 both. Port 5 is linked
// with 2 and then moved with 0, so its video goes to port 1 while its audio stays with port 0.
TEST_F(Trees, ConnectingMovesASinkFromItsOldSource) {
  ASSERT_EQ(AvCoreConnect(p(0), p(5), 2), 0);
  ASSERT_EQ(AvCoreConnect(p(1), p(5), 0), 0);
  EXPECT_EQ(p(0)->videoSink, nullptr);
  EXPECT_EQ(p(1)->videoSink, p(5));
  EXPECT_EQ(p(5)->audioSource, p(0));  // audio stayed
  AvCoreDisconnectAudio(p(5));
  EXPECT_EQ(p(0)->audioSink, nullptr);
  EXPECT_EQ(p(5)->audioSource, nullptr);
  // A logic video input carries no audio: an audio link from it is not made.
  ASSERT_EQ(AvCoreConnect(p(2), p(8), 1), 0);
  EXPECT_EQ(p(8)->audioSource, nullptr);
}

TEST_F(Trees, RandomConnectsNeverMakeALoop) {
  // A fixed seed repeats the same sequence on every run. Results of the connects are ignored,
  // because refusals are expected among random pairs.
  std::mt19937 rng(24);
  for (int i = 0; i < 5000; ++i) {
    AvPort* a = p(int(rng() % kPorts));
    AvPort* b = p(int(rng() % kPorts));
    AvCoreConnect(a, b, uint8_t(rng() % 3));
    if (rng() % 17 == 0) AvCoreDisconnectVideo(p(int(rng() % kPorts)));
  }
  checkTree(&AvPort::videoSource, &AvPort::videoNext, &AvPort::videoSink);
  checkTree(&AvPort::audioSource, &AvPort::audioNext, &AvPort::audioSink);
  for (int i = 0; i < kPorts; ++i) {
    AvPort* leaf = nullptr;
    // A port can have at most 11 others below it, so a walk that reaches 12 leaves is not ending.
    int n = 0;
    while (AvCoreNextVideoLeaf(p(i), leaf, &leaf) == 0) ASSERT_LT(++n, kPorts);
  }
}

TEST_F(Trees, WalksStopOnADamagedTree) {
  ASSERT_EQ(AvCoreConnect(p(0), p(3), 0), 0);
  ASSERT_EQ(AvCoreConnect(p(3), p(4), 0), 0);
  // The links are set directly because AvCoreConnect refuses such a loop. After this the video
  // chain runs 0, 3, 4 and back to 0; the root walk is only required to return, the leaf walk to
  // stop before 100 steps.
  p(0)->videoSource = p(4);  // a loop the model would never make itself
  p(4)->videoSink = p(0);
  AvPort* out = nullptr;
  AvCoreVideoRoot(p(3), &out);  // returns at all
  AvPort* leaf = nullptr;
  int n = 0;
  while (AvCoreNextVideoLeaf(p(0), leaf, &leaf) == 0 && n < 100) ++n;
  EXPECT_LT(n, 100);
  EXPECT_EQ(AvCoreConnect(p(4), p(5), 0), -3);  // a walk that cannot end refuses
}

TEST_F(Trees, PortsStartDisabledWithTheirRecordsFromThePool) {
  for (int i = 0; i < kPorts; ++i) EXPECT_EQ(p(i)->disabled, -1);
  EXPECT_NE(p(0)->rxLink, nullptr);
  EXPECT_NE(p(0)->rxHdcp, nullptr);
  EXPECT_EQ(p(0)->txLink, nullptr);
  EXPECT_NE(p(5)->txHdcp, nullptr);
  EXPECT_NE(p(3)->busIn, nullptr);
  EXPECT_EQ(p(3)->busOut, nullptr);
  EXPECT_NE(p(9)->busOut, nullptr);
  EXPECT_NE(p(10)->audio, nullptr);
  EXPECT_EQ(p(10)->video, nullptr);
  EXPECT_EQ(AvCorePortCount(), uint32_t(kPorts));
  uint32_t expected = 0;
  for (int i = 0; i < kPorts; ++i) expected += AvPortRecordBytes(p(i)->type);
  EXPECT_EQ(AvCorePoolUsed(), expected);
}

TEST(BoardPool, FailedRecordRequestStopsTheStartWithTheMessage) {
  // A pool already holding most of its bytes stands in for records that do
  // not fit: the start stops, the driver does not run, nothing crashes.
  VirtualClock clock;
  TempDeviceRoot root;
  LayOutBoardFiles(root);
  CapturedOutput out;
  ScriptedChip::get().install();
  GsvTransport_CloseNodes();
  // chipStartup runs during Gsv_Init; at slot 2 it takes 256-byte blocks until the pool refuses,
  // so records requested after that find too little room.
  struct Filler {
    static void startup(AvDevice* d) {
      if (d->slot == 2) {
        void* block;
        while (AvCorePoolAlloc(256, &block) == 0) {
        }
      }
    }
  };
  AvChipOps ops = AvChip();
  ops.chipStartup = Filler::startup;
  AvChip_SetOps(&ops);
  EXPECT_EQ(Gsv_Init(), -1);
  EXPECT_GE(out.count("ERROR: global static buffer exhausted."), 1);
  EXPECT_EQ(Gsv_GetRxFormatCode(0), 127);
  Gsv_PollStep();  // not running: does nothing
  // Installing again replaces the filling chipStartup; with it still in place the next Gsv_Init
  // would exhaust the pool once more.
  ScriptedChip::get().install();
  EXPECT_EQ(Gsv_Init(), 0);  // the next start has the whole pool again
  ScriptedChip::get().uninstall();
  GsvTransport_CloseNodes();
}

}  // namespace
