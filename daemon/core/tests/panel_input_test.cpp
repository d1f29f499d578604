// Front-panel reports through the link: notifications to the local ports,
// the key task's audio actions, takes, the T-bar report, the audio board's
// switch and the data blocks with the composite key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <ostream>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "panel_input.h"
#include "udp_peer.h"

namespace {

// Sends simulated panel and audio board frames through the board links and checks what comes out:
// notifications on local UDP ports 1001 and 1002, recorded calls to neighbouring modules, stored
// values and printed lines. A frame is handled by runUntilFrame, while a key's audio action waits
// for PanelKey_Task, so pass() runs them in that order. The helper here builds the expected
// notification, seven bytes in hex followed by their sum modulo 256. For key 13 pressed with 4,
// the bytes 01 00 22 01 0d 01 04 add up to 0x36, giving "<F010022010d010436>".
std::string note(uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  const uint8_t b[7] = {1, 0, command, sub, d0, d1, d2};
  uint8_t sum = 0;
  std::string s = "<F";
  char two[3];
  for (uint8_t x : b) {
    sum = uint8_t(sum + x);
    snprintf(two, sizeof two, "%02x", x);
    s += two;
  }
  snprintf(two, sizeof two, "%02x", sum);
  return s + two + ">";
}

class PanelInput : public BoardLinks {
 protected:
  void SetUp() override {
    BoardLinks::SetUp();
    // Both ports must be bound before a frame is sent, or its notifications would have no
    // receiver. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(local1001_.bound() && local1002_.bound());
  }
  // One main-loop pass as far as the panel goes: the links, then the keys.
  void pass(uint8_t port = 0) {
    // A fatal failure leaves this helper alone: the key task is skipped, but the calling test goes
    // on to its own checks.
    ASSERT_TRUE(runUntilFrame(port));
    PanelKey_Task();
  }
  // Compares the whole list, so a repeated or additional notification fails as well as a missing
  // one.
  void expectNotified(const std::string& frame) {
    EXPECT_EQ(local1001_.receive(100), std::vector<std::string>{frame});
    EXPECT_EQ(local1002_.receive(100), std::vector<std::string>{frame});
  }
  UdpPeer local1001_{1001};
  UdpPeer local1002_{1002};
};

TEST_F(PanelInput, Key13PressedIsNotifiedAndTogglesItsAudioBitInTheSamePass) {
  PanelBoard().sendKey(13, 1, 4);
  pass();
  expectNotified(note(0x22, 1, 13, 1, 4));
  // The first mark is made when the report arrives, the second when the key task acts on the
  // press. A release gets the first one alone.
  EXPECT_EQ(NeighbourCalls(),
            (std::vector<std::string>{"PanelKey_MarkTime", "PanelKey_MarkTime", "Audio_ToggleMixBit 0 6"}));
}

TEST_F(PanelInput, ReleaseIsNotifiedAndChangesNothing) {
  PanelBoard().sendKey(13, 2, 0);
  pass();
  expectNotified(note(0x22, 1, 13, 2, 0));
  EXPECT_EQ(NeighbourCalls(), std::vector<std::string>{"PanelKey_MarkTime"});
}

// Both frames arrive before the key task runs, so key 17 replaces key 7 as the pending event. Both
// are still notified, but the action of key 7 is lost.
TEST_F(PanelInput, OnlyTheLatestKeyOfAPassIsActedOn) {
  PanelBoard().sendKey(7, 1, 0);
  PanelBoard().sendKey(17, 1, 0);
  ASSERT_TRUE(runUntilFrame(0));
  ASSERT_TRUE(runUntilFrame(0));
  PanelKey_Task();
  PanelKey_Task();  // the event was cleared by the first
  EXPECT_EQ(local1001_.receive(100).size(), 2u);
  const auto calls = NeighbourCalls();
  EXPECT_EQ(calls.back(), "Audio_ToggleBusHdmi 0");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("Audio_ToggleMixBit 1 6")), 0);
}

struct KeyCase {
  uint8_t key;
  const char* action;  // "" for none
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << "key " << int(c.key); }

class PanelKeys : public PanelInput, public testing::WithParamInterface<KeyCase> {};

// Calls the report handler directly, without the links. The recorded calls are cleared afterwards,
// so what remains was made by the key task; a key without an action still marks the time.
TEST_P(PanelKeys, PressActsOnTheAudioMixer) {
  Panel_OnKey(GetParam().key, 1, 0);
  ClearNeighbourCalls();
  PanelKey_Task();
  std::vector<std::string> want{"PanelKey_MarkTime"};
  if (*GetParam().action) want.push_back(GetParam().action);
  EXPECT_EQ(NeighbourCalls(), want);
}

INSTANTIATE_TEST_SUITE_P(Keys, PanelKeys,
                         testing::Values(KeyCase{7, "Audio_ToggleMixBit 1 6"}, KeyCase{8, "Audio_ToggleMixBit 1 7"},
                                         KeyCase{9, "Audio_ToggleMixBit 1 8"}, KeyCase{10, "Audio_ToggleMixBit 1 5"},
                                         KeyCase{11, "Audio_ToggleBusOn 0"}, KeyCase{12, "Audio_ToggleBusOn 1"},
                                         KeyCase{14, "Audio_ToggleMixBit 0 7"}, KeyCase{16, "Audio_ToggleMixBit 0 5"},
                                         KeyCase{17, "Audio_ToggleBusHdmi 0"}, KeyCase{18, "Audio_ToggleBusHdmi 1"},
                                         KeyCase{6, ""}, KeyCase{19, ""}, KeyCase{160, ""}));

TEST_F(PanelInput, KnobIsNotifiedStoredAndSetsItsAudioChannel) {
  PanelBoard().sendKnob(3, 700);
  pass();
  // The 16-bit value travels low byte first: 700 is 0x02BC, so d1 is 0xBC and d2 is 0x02.
  expectNotified(note(0x22, 2, 3, 700 & 0xFF, 700 >> 8));
  EXPECT_EQ(Panel_GetAnalog(3), 700);
  EXPECT_EQ(NeighbourCalls(), (std::vector<std::string>{"Audio_SetKnob 3 700", "PanelKey_MarkTime"}));
}

TEST_F(PanelInput, EventOfKind3IsOnlyNotified) {
  PanelBoard().sendEvent3(9, 8, 7);
  pass();
  expectNotified(note(0x22, 3, 9, 8, 7));
  EXPECT_EQ(NeighbourCalls(), std::vector<std::string>{"PanelKey_MarkTime"});
}

TEST_F(PanelInput, TBarReportIsKeptForTheReportRequestAndNotified) {
  PanelBoard().sendTBar(1, 512);
  pass();
  // d0 carries the direction and the position follows low byte first: 512 is 0x0200, giving 0 and
  // 2.
  expectNotified(note(0xA2, 24, 1, 0, 2));
  EXPECT_EQ(TBarReport_GetDirection(), 1);
  EXPECT_EQ(TBarReport_GetPosition(), 512);
}

struct TakeCase {
  const char* name;
  uint8_t sub, d0, d1;
  const char* call;  // "" for none
  int noticeD2;      // the take notice's d2 (0 ran, 255 not); -1: no notice
};
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }

class PanelTakes : public PanelInput, public testing::WithParamInterface<TakeCase> {};

// A take the panel drives reaches the local programs as the copy of a UDP
// take's reply would: command 0x78 sub 0, the frame's d0 and d1, d2 0 when
// the take ran.
TEST_P(PanelTakes, FramesStartTakesDriveTheTBarAndAreNotified) {
  const TakeCase& c = GetParam();
  PanelBoard().sendFrame(0x78, c.sub, c.d0, c.d1, 0);
  pass();
  std::vector<std::string> want;
  if (*c.call) want.push_back(c.call);
  // The whole list is compared, so these frames must not mark the key time either: no
  // PanelKey_MarkTime is expected.
  EXPECT_EQ(NeighbourCalls(), want);
  std::vector<std::string> notices;
  if (c.noticeD2 >= 0) notices.push_back(note(0x78, 0, c.d0, c.d1, uint8_t(c.noticeD2)));
  EXPECT_EQ(local1001_.receive(100), notices);
  EXPECT_EQ(local1002_.receive(100), notices);
}

// With sub 0, d1 selects the action. TBarExit does call TBar_Exit but is reported with 255, since
// no take ran. With sub 8 the two bytes form the alpha value, low byte first (0x00, 0x02 is 512),
// and nothing is notified.
INSTANTIATE_TEST_SUITE_P(Takes, PanelTakes,
                         testing::Values(TakeCase{"Take", 0, 3, 0, "Take_Execute 3", 0},
                                         TakeCase{"Fast", 0, 0, 1, "Take_ExecuteFast 3", 0},
                                         TakeCase{"TBarStart", 0, 0, 2, "SetManualTakeStart", 0},
                                         TakeCase{"Nothing", 0, 0, 255, "", 255},
                                         TakeCase{"TBarExit", 0, 0, 9, "TBar_Exit", 255},
                                         TakeCase{"Alpha", 8, 0x00, 0x02, "SetManualAlpha 512", -1},
                                         TakeCase{"OtherSub", 5, 0, 0, "", -1}),
                         [](const testing::TestParamInfo<TakeCase>& i) { return std::string(i.param.name); });

TEST_F(PanelInput, AudioBoardMicrophoneSwitchIsReported) {
  testing::internal::CaptureStdout();
  AudioBoard().sendMicSwitch(1);
  // The audio board is on link 1; the panel is on link 0, the default of pass().
  pass(1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(NeighbourCalls(), std::vector<std::string>{"AudioBoard_ReportMainSwitch 1"});
  EXPECT_NE(out.find("receive audio board set cmd =0x3,3\r\n"), std::string::npos) << out;
}

TEST_F(PanelInput, CompositeKeyBlockGivesKey160) {
  // Inside the block the code is high byte first, unlike the knob value: 0x13, 0x1E is 0x131E, or
  // 4894. The next two bytes are state and step, and they become d1 and d2 of the notification for
  // key 160.
  PanelBoard().sendBlock(0x22, {0x00, 0x00, 0x13, 0x1E, 1, 2});
  testing::internal::CaptureStdout();
  pass();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("recv composite key=4894,0x131e,state=1,step=2\r\n"), std::string::npos) << out;
  expectNotified(note(0x22, 1, 160, 1, 2));
  EXPECT_EQ(Board_GetBlockLength(), 6);
}

struct BlockCase {
  const char* name;
  std::vector<uint8_t> data;
  bool badSum;
  int announced;  // -1: the true length
  const char* line;
  int length;  // Board_GetBlockLength afterwards
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class BoardBlocks : public PanelInput, public testing::WithParamInterface<BlockCase> {};

TEST_P(BoardBlocks, AreCheckedAndKept) {
  const BlockCase& c = GetParam();
  PanelBoard().sendBlock(0x30, {1});  // a good block first: the length must go back to 0
  ASSERT_TRUE(runUntilFrame(0));
  ASSERT_EQ(Board_GetBlockLength(), 1);
  // Without a value the simulated board announces the block's true length; a value lets the
  // announcement disagree with the data.
  const auto announced = c.announced < 0 ? std::nullopt : std::optional<uint16_t>(uint16_t(c.announced));
  PanelBoard().sendBlock(0x22, c.data, c.badSum, announced);
  // Capture starts after the good block, so the line looked for comes from the second one.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(runUntilFrame(0));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(c.line), std::string::npos) << out;
  EXPECT_EQ(Board_GetBlockLength(), c.length);
  EXPECT_EQ(local1001_.receive(50), std::vector<std::string>{}) << "no key from a block that failed";
}

// A block refused for its length or checksum leaves length 0. One that arrives whole keeps its
// length even if its content is not usable as a key: OtherCode stays at 6 and ShortCompositeKey at
// 4. The announced length 0xFFFF is reported as an error from the board, with a message different
// from that for a bad length.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BoardBlocks,
    testing::Values(
        BlockCase{"OtherCode", {0, 0, 0x13, 0x1F, 1, 0}, false, -1, "recv composite key=4895,0x131f,state=1,step=0", 6},
        BlockCase{"LengthZero", {}, false, 0, "read input len error = 0\r\n", 0},
        BlockCase{"Length1049", {}, false, 1049, "read input len error = 1049\r\n", 0},
        BlockCase{"BoardError", {}, false, 0xFFFF, "receive input 0 error\r\n", 0},
        BlockCase{"BadSum", {0, 0, 0x13, 0x1E, 1, 0}, true, -1, "read input 0 checksum error\r\n", 0},
        BlockCase{"ShortCompositeKey", {0, 0, 0x13, 0x1E}, false, -1, "recv composite key len error = 4\r\n", 4}),
    [](const testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

TEST_F(PanelInput, BlockCutShortLeavesLengthZeroAfter200ms) {
  PanelBoard().sendBlock(0x30, {1, 2, 3}, false, 10);  // announces 10, sends 4
  testing::internal::CaptureStdout();
  ASSERT_TRUE(runUntilFrame(0));
  const std::string out = testing::internal::GetCapturedStdout();
  // The bytes that did arrive are dropped rather than kept as a shorter block. Giving up on the
  // rest is silent, with neither a length nor a checksum error printed.
  EXPECT_EQ(Board_GetBlockLength(), 0);
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

}  // namespace
