// The board link against the simulated boards on pseudo-terminals: the frames
// on the wire, answers, the acknowledgement window and its waits, link up and
// down, the board reads and the blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "systick_clock.h"

namespace {

using BoardLink = BoardLinks;

// Writes bytes as they stand on the wire: the kind, two lower-case hex digits a byte, their 8-bit
// sum and ">". For "<T" and 01 01 9a a2 0a 03 02 the sum is 0x14d, cut to 4d, which gives
// "<T01019aa20a03024d>".
std::string frameText(const char* kind, std::vector<uint8_t> b) {
  uint8_t sum = 0;
  for (uint8_t x : b) sum = uint8_t(sum + x);
  b.push_back(sum);
  std::string s = kind;
  char two[3];
  for (uint8_t x : b) {
    snprintf(two, sizeof two, "%02x", x);
    s += two;
  }
  return s + ">";
}

// Brings port p's link up the way a board does: by sending a frame.
void bringUp(SimBoard& board, uint8_t port) {
  // The event goes through the real serial path, so the link's machine has to run until it has the
  // whole frame; only then is linkUp set.
  board.sendEvent3(0, 0, 0);
  ASSERT_TRUE(BoardLinks::runUntilFrame(port));
  ASSERT_TRUE(Board_Link(port)->linkUp);
  // The event may have reached a neighbour. Clearing the calls leaves each test with only those it
  // causes itself.
  ClearNeighbourCalls();
}

TEST_F(BoardLink, FirstFrameOnEachPortIsByteExact) {
  bringUp(AudioBoard(), 1);  // the full answer wait, not the 20 ms of a link that is down
  bringUp(PanelBoard(), 0);
  // The four values after command and sub are bytes 3 to 6 of the answer. The device type is made
  // of the second and third, high byte first: 0x41 and 0x06 give 0x4106.
  AudioBoard().setAnswer(0x68, 1, 1, 0x41, 0x06, 0);
  EXPECT_EQ(Board_ReadDeviceType(1), 0x4106);
  ASSERT_TRUE(AudioBoard().waitReceived(1, 1000));
  // Address 01, sequence 01, command 68, sub 01, three zero data bytes, then the sum 01+01+68+01 =
  // 6b. Port 0 below differs in its address and so in its sum; its sequence is also 01, because
  // each port counts for itself.
  EXPECT_EQ(AudioBoard().rawReceived(), "<T010168010000006b>");

  EXPECT_EQ(Board_ReadDeviceType(0), 0x0000);  // echoed request: data 0 and 1 are 0
  ASSERT_TRUE(PanelBoard().waitReceived(1, 1000));
  EXPECT_EQ(PanelBoard().rawReceived(), "<T000168010000006a>");
}

TEST_F(BoardLink, SequenceRisesAndTheEchoAcknowledgesIt) {
  bringUp(AudioBoard(), 1);
  // Each call waits for its answer, so the five frames go out one at a time, and the last answer
  // moves ackSequence to 5 with nothing left outstanding.
  for (int i = 1; i <= 5; ++i) Board_SendCmdAndWait(1, 0x81, 0x10, uint8_t(i), 0, 0);
  ASSERT_TRUE(AudioBoard().waitReceived(5, 1000));
  const auto got = AudioBoard().received();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i].sequence(), i + 1);
  EXPECT_EQ(Board_Link(1)->ackSequence, 5);
  EXPECT_EQ(Outstanding_ZarkenoProtocol(Board_Link(1)), 0);
}

// One board read: what the board is told to answer, the call under test, and the request that call
// must put on the wire.
struct ReadCase {
  const char* name;
  uint8_t command, sub;
  uint8_t answer[4];  // bytes 3-6 of the board's answer
  std::function<uint32_t()> read;
  uint32_t expected;
  uint8_t d0, d1;  // of the request
};
// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class BoardReads : public BoardLinks, public testing::WithParamInterface<ReadCase> {};

TEST_P(BoardReads, AnswerBytesMakeTheResult) {
  const ReadCase& c = GetParam();
  bringUp(AudioBoard(), 1);
  AudioBoard().setAnswer(c.command, c.sub, c.answer[0], c.answer[1], c.answer[2], c.answer[3]);
  EXPECT_EQ(c.read(), c.expected);
  ASSERT_TRUE(AudioBoard().waitReceived(1, 1000));
  const SimFrame f = AudioBoard().received()[0];
  EXPECT_EQ(f.bytes[0], 1);  // the audio board's address, whatever port number the caller gave
  EXPECT_EQ(f.command(), c.command);
  EXPECT_EQ(f.sub(), c.sub);
  EXPECT_EQ(f.bytes[4], c.d0);
  EXPECT_EQ(f.bytes[5], c.d1);
}

// Only the device type is put together high byte first, 0x41 0x02 to 0x4102. The others take the
// low byte first: 0x34 0x12 becomes 0x1234, and 0x11 0x22 0x33 becomes 0x332211. Port arguments
// such as 7 and 2 show that the caller's number does not choose the board.
INSTANTIATE_TEST_SUITE_P(
    Reads, BoardReads,
    testing::Values(
        ReadCase{"DeviceType", 0x68, 1, {1, 0x41, 0x02, 9}, [] { return Board_ReadDeviceType(7); }, 0x4102, 0, 0},
        ReadCase{"McuVersion", 0x9A, 0xB1, {0xB1, 10, 0x34, 0x12}, [] { return Board_ReadMcuVersion(1, 10); },
                 0x1234, 10, 0},
        ReadCase{"FpgaVersion", 0x9A, 0xB3, {0xB3, 0, 0x02, 0x01}, [] { return Board_ReadFpgaVersion(2); }, 0x0102,
                 0, 0},
        ReadCase{"Adc", 0x68, 0x57, {0x57, 3, 0xFF, 0x03}, [] { return Board_ReadAdc(7, 3); }, 0x03FF, 3, 0},
        ReadCase{"AdcCalibrate", 0x68, 0x56, {0x56, 0x11, 0x22, 0x33}, [] { return Board_AdcCalibrate(1, 4, 1); },
                 0x332211, 4, 1},
        ReadCase{"Raw", 0x73, 5, {0xAA, 0xBB, 0xCC, 0xDD},
                 [] { return Board_SendCmdAndWait(1, 0x73, 5, 0, 0, 0); }, 0xDDCCBBAA, 0, 0}),
    [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST_F(BoardLink, LateAnswerWithinTheWaitIsTaken) {
  bringUp(AudioBoard(), 1);
  // 150 ms is far beyond the 20 ms allowed on a link that is down, so this answer is taken only
  // because bringUp() came first.
  AudioBoard().setAnswerDelayMs(150);
  AudioBoard().setAnswer(0x9A, 0xB1, 0xB1, 0, 0x07, 0x00);
  EXPECT_EQ(Board_ReadMcuVersion(1, 0), 7);
  EXPECT_TRUE(Board_Link(1)->linkUp);
}

TEST_F(BoardLink, TwentyNineUnansweredDoNotBlockTheThirtiethWaits3000AndMarksDown) {
  bringUp(AudioBoard(), 1);
  AudioBoard().setSilent(true);
  // Waits are counted on this clock instead of being spent, so the 3 s below cost no real time and
  // can be checked exactly.
  VirtualClock clock;
  for (int i = 0; i < 29; ++i) EXPECT_EQ(Board_SendCmd(1, 0x26, 3, uint8_t(i), 0, 0), 1);
  EXPECT_EQ(clock.sleptUs(), 0u);
  testing::internal::CaptureStdout();
  // The thirtieth frame fills the window. With no acknowledgement the call waits 3000 ms, returns
  // 0 and marks the link down. The message shows command 0x26 in decimal, 38.
  EXPECT_EQ(Board_SendCmd(1, 0x26, 3, 29, 0, 0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(clock.sleptUs(), 3000000u);
  EXPECT_LT(clock.sleptUs(), 3100000u);
  EXPECT_FALSE(Board_Link(1)->linkUp);
  EXPECT_NE(out.find("1. can't receive 38 = 30\r\n"), std::string::npos) << out;
  // A link that is down sends without waiting.
  const uint64_t before = clock.sleptUs();
  EXPECT_EQ(Board_SendCmd(1, 0x26, 3, 30, 0, 0), 1);
  EXPECT_EQ(clock.sleptUs(), before);
  // 29 frames, the thirtieth and the one after it: the frame whose call returned 0 was still put
  // on the wire.
  EXPECT_TRUE(AudioBoard().waitReceived(31, 2000));
}

TEST_F(BoardLink, AfterATimeOutAnswersWait20msUntilTheBoardSpeaksAgain) {
  bringUp(AudioBoard(), 1);
  AudioBoard().setSilent(true);
  {
    // Each block has a clock of its own, so sleptUs() counts only the wait made inside that block.
    VirtualClock clock;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Board_SendCmdAndWait(1, 0x68, 0x57, 1, 0, 0), 0u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("3. can't receive 104 = 1 0\r\n"), std::string::npos) << out;
    EXPECT_GE(clock.sleptUs(), 3000000u);
    EXPECT_LT(clock.sleptUs(), 3020000u);
    EXPECT_FALSE(Board_Link(1)->linkUp);
  }
  {
    VirtualClock clock;
    EXPECT_EQ(Board_SendCmdAndWait(1, 0x68, 0x57, 1, 0, 0), 0u);
    EXPECT_GE(clock.sleptUs(), 20000u);
    EXPECT_LT(clock.sleptUs(), 40000u);
  }
  // Any frame from the board brings the link up: the full wait again.
  AudioBoard().sendEvent3(1, 2, 3);
  ASSERT_TRUE(waitForBytes(1));
  usleep(20000);  // the whole frame
  // Runs the link over the bytes in the ring; receiving alone does not bring it up, the frame has
  // to be parsed.
  BoardLink_Task();
  EXPECT_TRUE(Board_Link(1)->linkUp);
  {
    VirtualClock clock;
    EXPECT_EQ(Board_SendCmdAndWait(1, 0x68, 0x57, 1, 0, 0), 0u);
    EXPECT_GE(clock.sleptUs(), 3000000u);
  }
}

// The board's own frames carry a sequence byte of its choosing: one that does
// not answer an outstanding frame must leave the window where it is.
class UnsolicitedSequence : public BoardLinks, public testing::WithParamInterface<int> {};

TEST_P(UnsolicitedSequence, LeavesTheWindowAlone) {
  bringUp(AudioBoard(), 1);
  // Forty answered frames move both counters to 40. Sequences 0 and 1 then lie behind the window,
  // and 200 is one that was never sent.
  for (int i = 0; i < 40; ++i) ASSERT_NE(Board_SendCmdAndWait(1, 0x81, 0x20, 0, 0, 0), 0u);
  const ZarkenoProtocol* link = Board_Link(1);
  ASSERT_EQ(link->sendSequence, 40);
  ASSERT_EQ(link->ackSequence, 40);
  AudioBoard().setUnsolicitedSequence(uint8_t(GetParam()));
  AudioBoard().sendMicSwitch(1);
  ASSERT_TRUE(runUntilFrame(1));
  EXPECT_EQ(NeighbourCalls(), std::vector<std::string>{"AudioBoard_ReportMainSwitch 1"});  // the frame is used
  EXPECT_EQ(link->ackSequence, 40);
  AudioBoard().setSilent(true);
  VirtualClock clock;
  // 29 sends pass without a wait only if ackSequence is still 40. Had it gone back to 1, the first
  // send would already find about 40 frames outstanding and wait. The board is silent, so no
  // answer can put the window right in between.
  for (int i = 0; i < 29; ++i) EXPECT_EQ(Board_SendCmd(1, 0x26, 3, 0, 0, 0), 1);
  EXPECT_EQ(clock.sleptUs(), 0u) << "a send waited: the window was moved";
  EXPECT_TRUE(link->linkUp);
}

INSTANTIATE_TEST_SUITE_P(Sequences, UnsolicitedSequence, testing::Values(0, 1, 200));

TEST_F(BoardLink, AnAnswerInsideTheWindowAcknowledgesUpToIt) {
  // A silent board still sends its own frames, so bringUp() works, but it does not answer the five
  // commands; their echoes would acknowledge them all.
  AudioBoard().setSilent(true);
  bringUp(AudioBoard(), 1);
  for (int i = 0; i < 5; ++i) Board_SendCmdNoWait(1, 0x26, 3, 0, 0, 0);
  AudioBoard().setUnsolicitedSequence(3);  // answers frame 3; 4 and 5 still outstanding
  AudioBoard().sendFrame(0x26, 3, 0, 0, 0);
  ASSERT_TRUE(runUntilFrame(1));
  EXPECT_EQ(Board_Link(1)->ackSequence, 3);
  EXPECT_EQ(Outstanding_ZarkenoProtocol(Board_Link(1)), 2);
}

TEST_F(BoardLink, ChecksumMismatchIsCountedLoggedAndTheFrameUsed) {
  PanelBoard().setBadChecksum(true);
  testing::internal::CaptureStdout();
  PanelBoard().sendTake(0, 0);
  ASSERT_TRUE(runUntilFrame(0));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Board_Link(0)->checksumErrors, 1u);
  EXPECT_NE(out.find("board frame checksum error"), std::string::npos) << out;
  EXPECT_EQ(NeighbourCalls(), std::vector<std::string>{"Take_Execute 0"});
}

// bytes is fed to the machine as it stands; frames is how many complete frames it must find in it.
struct ParseCase {
  const char* name;
  std::string bytes;
  int frames;
  uint8_t command;  // of the last frame
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class LinkParser : public testing::TestWithParam<ParseCase> {};

TEST_P(LinkParser, FindsTheBoardsFramesOnly) {
  ZarkenoProtocol link;
  // The bytes are handed over one at a time, so the machine needs no ring, no frame handler and no
  // send function here.
  Init_ZarkenoProtocol(&link, nullptr, nullptr, nullptr);
  int frames = 0;
  // The call returns 1 on the byte that completes a frame and 0 otherwise, so the sum is the
  // number of frames.
  for (char c : GetParam().bytes) frames += ReceiveByte_ZarkenoProtocol(&link, uint8_t(c));
  EXPECT_EQ(frames, GetParam().frames);
  EXPECT_EQ(link.linkUp, frames > 0);
  if (frames) { EXPECT_EQ(link.lastFrame[2], GetParam().command); }
}

// Frames from a board begin with "<F"; "<T" marks a request and is passed over. A "<" inside a
// frame starts a new one, and an end other than ">" drops it. "zz" is read as 0, which makes the
// command 0, and the frame still counts although its sum no longer fits.
INSTANTIATE_TEST_SUITE_P(
    Frames, LinkParser,
    testing::Values(ParseCase{"Reply", "<F010568010000006f>", 1, 0x68},
                    ParseCase{"UpperCaseDigits", "<F0105A218000000C0>", 1, 0xA2},
                    ParseCase{"CommandRequestIgnored", "<T0001a218000000bb>", 0, 0},
                    ParseCase{"RestartOnLessThan", "<F0105<F010568010000006f>", 1, 0x68},
                    ParseCase{"JunkBetween", "xx<F010522010d010037>yy", 1, 0x22},
                    ParseCase{"NonHexCountsAsZero", "<F0105zz010000006f>", 1, 0x00},
                    ParseCase{"WrongEndDropped", "<F010568010000006f)", 0, 0},
                    ParseCase{"TwoFrames", "<F010568010000006f><F0106a218010000c2>", 2, 0xA2}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST_F(BoardLink, CommandRequestOnSerialPort0DoesNotDisturbTheLink) {
  PanelBoard().sendRaw("<T0001a218000000bb>");
  ASSERT_TRUE(waitForBytes(0));
  // waitForBytes() returns at the first byte; the pause lets the rest of the request arrive before
  // the link runs.
  usleep(20000);
  BoardLink_Task();
  EXPECT_FALSE(Board_Link(0)->linkUp);
  EXPECT_EQ(Board_Link(0)->ackSequence, 0);
  EXPECT_TRUE(NeighbourCalls().empty());
}

TEST_F(BoardLink, PanelInputBlockDropsSerialPort0ForBothReaders) {
  SetPanelInputBlocked(1);
  PanelBoard().sendKey(5, 1, 0);
  PanelBoard().sendRaw("<T0001a218000000bb>");
  // That nothing arrives cannot be waited for, so the bytes get 100 ms of real time in which they
  // would have shown up.
  usleep(100000);
  EXPECT_TRUE(pipe_isEmpty(Board_Link(0)->source));
  uint8_t channel = getUsedChannel(kSourceSerial, 0);
  // The serial source may have no channel yet, and then there is nothing to look into.
  if (channel != kNoChannel) {
    Channel_BeginVisit(channel);
    uint8_t c;
    EXPECT_EQ(Channel_ReadByte(&c), 0) << "bytes reached the command channel";
  }
  SetPanelInputBlocked(0);
  // The same key, sent after the block is lifted, must reach both readers. A "<" as the first byte
  // in the command channel also shows that nothing from the blocked time was kept.
  PanelBoard().sendKey(5, 1, 0);
  ASSERT_TRUE(runUntilFrame(0));
  channel = getUsedChannel(kSourceSerial, 0);
  ASSERT_NE(channel, kNoChannel);
  Channel_BeginVisit(channel);
  uint8_t c;
  EXPECT_EQ(Channel_ReadByte(&c), 1);
  EXPECT_EQ(c, '<');
}

// Counts the lines that begin with prefix in captured output and adds up the
// number that follows it in each.
struct DropLines {
  int lines = 0;
  long bytes = 0;
};
DropLines dropLines(const std::string& out, const std::string& prefix) {
  DropLines d;
  // The search goes on one character after each hit, so no line is counted twice. std::stol stops
  // at the first character that is no digit, but throws if no number follows the prefix.
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
    ++d.lines;
    d.bytes += std::stol(out.substr(at + prefix.size()));
  }
  return d;
}

TEST_F(BoardLink, AFloodIntoAFullRingIsReportedByCountNotByteByByte) {
  testing::internal::CaptureStdout();
  AudioBoard().sendRaw(std::string(20000, 'z'));  // no frame start: the link would take nothing anyway
  // Waits up to 2 s for the ring to fill. Nothing takes bytes out of it meanwhile, because the
  // link is not run before BoardLink_Task() below.
  for (int i = 0; i < 200 && !pipe_isFull(Board_Link(1)->source); ++i) usleep(10000);
  usleep(300000);   // the pseudo-terminal hands over the rest, which is dropped
  usleep(1100000);  // the rest of the burst is printed once its second is over
  BoardLink_Task();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("pipe_write error 1"), std::string::npos);
  EXPECT_EQ(out.find("pipe_write error 2"), std::string::npos);
  const DropLines d = dropLines(out, "pipe_write error: board port 1, ");
  // The ring holds one byte less than its size, and all the others must be accounted for. The
  // total is taken over all lines, since the burst may be reported in up to three parts.
  EXPECT_EQ(d.bytes, 20000 - (kBoardRingSize - 1)) << out.substr(0, 500);
  EXPECT_GE(d.lines, 1);
  EXPECT_LE(d.lines, 3);
}

struct BlockCase {
  int length;
  bool sent;
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << "length " << c.length; }

class BlockSend : public BoardLinks, public testing::WithParamInterface<BlockCase> {};

TEST_P(BlockSend, SendsUpTo1024BytesPaddedWithTheirSumAndRefusesMore) {
  const BlockCase c = GetParam();
  // At least one byte is allocated, so data() points at real storage for the lengths 0 and -1 too.
  std::vector<uint8_t> data(size_t(c.length > 0 ? c.length : 1));
  // The pattern repeats only after 256 bytes, so data that is shifted or copied from the wrong
  // place does not match.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
  EXPECT_EQ(Board_SendBlock(1, 0xA2, 10, 0x0203, data.data(), c.length), c.sent ? 1 : 0);
  if (!c.sent) {
    usleep(100000);
    EXPECT_TRUE(AudioBoard().received().empty());
    // A refused block does not use up a sequence number: the length is checked before the frame is
    // sent.
    EXPECT_EQ(Board_Link(1)->sendSequence, 0);
    return;
  }
  ASSERT_TRUE(AudioBoard().waitReceived(1, 2000));
  const SimFrame f = AudioBoard().received()[0];
  // The frame that announces the block carries 0x0203 low byte first, as 3 and 2. Comparing the
  // two as text makes a mismatch readable.
  EXPECT_EQ(frameText("<T", std::vector<uint8_t>(f.bytes, f.bytes + 7)), frameText("<T", {1, 1, 0x9A, 0xA2, 10, 3, 2}));
  // The block always has its full 1024 bytes, followed by one byte with their 8-bit sum. Length 0
  // therefore sends 1024 zeros and the sum 0.
  ASSERT_EQ(f.block.size(), 1025u);
  uint8_t sum = 0;
  for (int i = 0; i < 1024; ++i) {
    const uint8_t want = i < c.length ? data[size_t(i)] : 0;
    ASSERT_EQ(f.block[size_t(i)], want) << i;
    sum = uint8_t(sum + want);
  }
  EXPECT_EQ(f.block[1024], sum);
}

INSTANTIATE_TEST_SUITE_P(Lengths, BlockSend,
                         testing::Values(BlockCase{0, true}, BlockCase{10, true}, BlockCase{1024, true},
                                         BlockCase{1025, false}, BlockCase{4096, false}, BlockCase{-1, false}));

TEST_F(BoardLink, EnterUpdateAsksTwiceOnlyOnPorts0And1) {
  EXPECT_EQ(Board_EnterUpdate(2, 10), 0);
  usleep(50000);
  EXPECT_TRUE(AudioBoard().received().empty());
  EXPECT_EQ(Board_EnterUpdate(1, 10), 1);
  // One call puts two requests on the wire, and both must carry the same command, sub and first
  // data byte.
  ASSERT_TRUE(AudioBoard().waitReceived(2, 1000));
  for (const SimFrame& f : AudioBoard().received()) {
    EXPECT_EQ(f.command(), 0x9A);
    EXPECT_EQ(f.sub(), 0x20);
    EXPECT_EQ(f.bytes[4], 10);
  }
}

TEST_F(BoardLink, WaitAckAndCheckComparesAnswerBytes5And6) {
  // Bytes 5 and 6 of the answer are 0x05 and 0x00, low byte first, so the value compared is 5.
  AudioBoard().setAnswer(0x9A, 0xB1, 0xB1, 0, 0x05, 0x00);
  Board_SendCmdNoWait(1, 0x9A, 0xB1, 0, 0, 0);
  EXPECT_EQ(Board_WaitAckAndCheck(1, 5, 1000), 1);
  Board_SendCmdNoWait(1, 0x9A, 0xB1, 0, 0, 0);
  EXPECT_EQ(Board_WaitAckAndCheck(1, 6, 1000), 0);  // the board answers 5
  AudioBoard().setSilent(true);
  Board_SendCmdNoWait(1, 0x9A, 0xB1, 0, 0, 0);
  // The result is 0 both for a wrong value and for no answer within the 30 ms, so a caller cannot
  // tell the two apart.
  EXPECT_EQ(Board_WaitAckAndCheck(1, 5, 30), 0);  // no answer
}

}  // namespace
