// Command 0x9A: the control sub-commands, versions and the numbering of the
// stream's blocks.
#include <gtest/gtest.h>

#include "fpga_sim.h"
#include "update.h"
#include "update_fixture.h"

namespace {

using UpdateCommand = UpdateReceiver;

// 0x10 answers zeros whatever it was sent, while 0x20 returns the three data bytes unchanged. The
// arguments are nonzero so that the two behaviours can be told apart.
TEST_F(UpdateCommand, ControlQueriesAnswerAsTheToolExpects) {
  auto r = request(0x10, 7, 8, 9);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].positiveEchoOf(0x10, 0, 0, 0)) << r[0];
  r = request(0x20, 1, 2, 3);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].positiveEchoOf(0x20, 1, 2, 3)) << r[0];
  // These keep d0 and replace the other two bytes with the block size, high byte first: 0x04, 0x00
  // is 0x0400. Block numbers in sendBlock travel the other way round, low byte first.
  for (uint8_t sub : {0xA1, 0xA3, 0xA9}) {
    r = request(sub, 5, 9, 9);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].positiveEchoOf(sub, 5, 0x04, 0x00)) << r[0];  // 1024 bytes a block
  }
  // Sub-commands refused here still get exactly one reply, so the tool is not left waiting. For
  // 0xFF the sub-command byte looks the same in an echo, and the data bytes decide.
  for (uint8_t sub : {0x00, 0x21, 0xA5, 0xA7, 0xAB, 0xAD, 0xB5, 0xFF}) {
    r = request(sub);
    ASSERT_EQ(r.size(), 1u) << int(sub);
    EXPECT_TRUE(r[0].negative()) << r[0];
  }
}

// The blocks of kinds the daemon does not take must not stay in the channel:
// each holds a well-formed request that would be answered if it were parsed.
TEST_F(UpdateCommand, BlocksOfOtherKindsAreReadAndDropped) {
  // Address 0, sequence 1, command 0x68, sub-command 1, three zero data bytes and the checksum:
  // 0x01 + 0x68 + 0x01 = 0x6A.
  const std::string hidden = "<T000168010000006A>";
  Bytes block(1024, 0x20);
  std::copy(hidden.begin(), hidden.end(), block.begin() + 100);
  uint8_t sum = 0;
  for (uint8_t b : block) sum = uint8_t(sum + b);
  // The sum follows the block as it does in a real stream, so 1025 bytes have to leave the channel
  // with each request.
  Bytes after = block;
  after.push_back(sum);
  for (uint8_t sub : {0xA4, 0xA6, 0xAA, 0xAC}) {
    const auto r = request(sub, 0, 1, 0, after);
    ASSERT_EQ(r.size(), 1u) << int(sub);
    EXPECT_TRUE(r[0].negative()) << r[0];
  }
  // This kind is dropped without a reply. Expecting 0 replies also shortens the wait for the first
  // datagram from 2 s to 3 ms.
  EXPECT_TRUE(request(0xA8, 0, 1, 0, after, 0).empty());
  // The channel is clean: the next request gets exactly its own reply.
  const auto r = request(0x10);
  // Had the hidden request been left behind and answered, its reply would be collected here as
  // well and the count would be above 1.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].positiveEchoOf(0x10, 0, 0, 0));
}

struct VersionCase {
  const char* name;
  uint8_t sub, id;
  uint8_t d1, d2;     // the version bytes of the reply
  const char* board;  // who was asked: "panel", "audio" or ""
};

class Versions : public UpdateReceiver, public testing::WithParamInterface<VersionCase> {};

// Every source gets a version of its own, so the reply shows which one was read. The boards give
// the low byte first (0x34, 0x12 is printed as 0x1234), whereas the FPGA's 0x0207 comes back as 2,
// 7. The request carries 0x11, 0x22, which return only for ids that are merely echoed.
TEST_P(Versions, AnswerByDeviceId) {
  const VersionCase& c = GetParam();
  PanelBoard().setAnswer(0x9A, 0xB1, 0xB1, 0, 0x34, 0x12);
  AudioBoard().setAnswer(0x9A, 0xB1, 0xB1, 0, 0x78, 0x56);
  AudioBoard().setAnswer(0x9A, 0xB3, 0xB3, 0, 0xCD, 0xAB);
  FpgaSim_Board().setVersion(0x0207);
  testing::internal::CaptureStdout();
  const auto r = request(c.sub, c.id, 0x11, 0x22);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].positiveEchoOf(c.sub, c.id, c.d1, c.d2)) << r[0];
  const std::string board = c.board;
  // Counting the frames on both links proves that the other board was left alone, and that ids
  // answered locally reach neither. It relies on SetUp having emptied the logs.
  EXPECT_EQ(PanelBoard().received().size(), board == "panel" ? 1u : 0u);
  EXPECT_EQ(AudioBoard().received().size(), board == "audio" ? 1u : 0u);
  if (board == "audio" && c.sub == 0xB1) {
    EXPECT_EQ(AudioBoard().received()[0].bytes[4], c.id);  // asked with the id
    // The spelling is the daemon's own output and has to be matched as it is.
    EXPECT_NE(out.find("input 2 vesion = 0x5678\r\n"), std::string::npos) << out;
  }
  if (board == "panel") {
    EXPECT_NE(out.find("input 1 vesion = 0x1234\r\n"), std::string::npos) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, Versions,
                         testing::Values(VersionCase{"Mcu0Fixed", 0xB1, 0, 2, 2, ""},
                                         VersionCase{"Mcu1Panel", 0xB1, 1, 0x34, 0x12, "panel"},
                                         VersionCase{"Mcu10Audio", 0xB1, 10, 0x78, 0x56, "audio"},
                                         VersionCase{"Mcu13Audio", 0xB1, 13, 0x78, 0x56, "audio"},
                                         VersionCase{"Mcu20Audio", 0xB1, 20, 0x78, 0x56, "audio"},
                                         VersionCase{"McuOtherEchoed", 0xB1, 5, 0x11, 0x22, ""},
                                         VersionCase{"Fpga0Main", 0xB3, 0, 2, 7, ""},
                                         VersionCase{"Fpga80Main", 0xB3, 80, 2, 7, ""},
                                         VersionCase{"Fpga81Audio", 0xB3, 81, 0xCD, 0xAB, "audio"},
                                         VersionCase{"Fpga82Audio", 0xB3, 82, 0xCD, 0xAB, "audio"},
                                         VersionCase{"FpgaOtherEchoed", 0xB3, 1, 0x11, 0x22, ""}),
                         [](const testing::TestParamInfo<VersionCase>& i) { return std::string(i.param.name); });

// A silent board still leads to a positive reply; only the version bytes are zero.
TEST_F(UpdateCommand, ABoardThatDoesNotAnswerReportsVersionZero) {
  AudioBoard().setSilent(true);
  const auto r = request(0xB1, 11);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].positiveEchoOf(0xB1, 11, 0, 0)) << r[0];
}

class Blocks : public UpdateReceiver {
 protected:
  // A raw FPGA image of 3 blocks: every accepted block reaches the flash.
  Bytes stream = PadToBlocks(MakeImage(kKindFpga, 0, Pattern(2900, 1)));
  // rfind with position 0 can match only at the start of the line, so this counts the log lines
  // that begin with "write ".
  size_t flashWrites() const {
    size_t n = 0;
    for (const std::string& line : flash.log()) n += line.rfind("write ", 0) == 0 ? 1 : 0;
    return n;
  }
};

// A repeat happens when the tool missed the acknowledgement. It has to be acknowledged again, yet
// a second push would shift everything after it in the flash.
TEST_F(Blocks, ARepeatedBlockIsAcknowledgedTwiceAndPushedOnce) {
  ASSERT_EQ(Positives(sendBlock(0, stream.data())), 1u);
  ASSERT_EQ(flashWrites(), 1u);
  EXPECT_EQ(Positives(sendBlock(1, stream.data() + 1024)), 1u);
  EXPECT_EQ(Positives(sendBlock(1, stream.data() + 1024)), 1u);
  EXPECT_EQ(flashWrites(), 2u);
  EXPECT_EQ(Positives(sendBlock(2, stream.data() + 2048)), 1u);
  // The 128 header bytes are not written: flash offset 0 holds stream byte 128, and 128 + 2900 =
  // 3028 ends the payload before the padding.
  EXPECT_EQ(flashBytes(0, 2900), std::string(stream.begin() + 128, stream.begin() + 3028));
}

// What goes wrong with block 1 and the text the daemon prints for it. The sum sent covers all 1024
// bytes even when fewer go out.
struct ShortCase {
  const char* name;
  bool badSum;
  int length;
  const char* printed;
};

class ShortBlocks : public Blocks, public testing::WithParamInterface<ShortCase> {};

// A refused block must not move the stream on: the same number is still the next one and is
// accepted when it arrives whole.
TEST_P(ShortBlocks, AreRefusedAndNotPushedThenAcceptedWhenSentAgain) {
  ASSERT_EQ(Positives(sendBlock(0, stream.data())), 1u);
  testing::internal::CaptureStdout();
  const auto r = sendBlock(1, stream.data() + 1024, 0xA2, GetParam().badSum, GetParam().length);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].negative()) << r[0];
  EXPECT_NE(out.find(GetParam().printed), std::string::npos) << out;
  EXPECT_EQ(flashWrites(), 1u);
  EXPECT_EQ(Positives(sendBlock(1, stream.data() + 1024)), 1u);
  EXPECT_EQ(flashWrites(), 2u);
}

// 500 bytes and the sum byte make the 501 in the message. 1023 bytes and the sum make 1024, enough
// for a block's data but with nothing left to serve as its sum; the message then shows 0, as for a
// bad sum.
INSTANTIATE_TEST_SUITE_P(Blocks, ShortBlocks,
                         testing::Values(ShortCase{"BadSum", true, 1024, "<F:receive  0 data from pc fail>"},
                                         ShortCase{"Only1023Bytes", false, 1023, "<F:receive  0 data from pc fail>"},
                                         ShortCase{"Only500Bytes", false, 500, "<F:receive  501 data from pc fail>"}),
                         [](const testing::TestParamInfo<ShortCase>& i) { return std::string(i.param.name); });

struct NumberCase {
  const char* name;
  std::vector<uint16_t> accepted;  // sent first, each acknowledged
  uint16_t refused;
};

class OutOfOrder : public Blocks, public testing::WithParamInterface<NumberCase> {};

TEST_P(OutOfOrder, IsRefusedAndNothingPushed) {
  for (uint16_t n : GetParam().accepted) ASSERT_EQ(Positives(sendBlock(n, stream.data() + 1024 * n)), 1u) << n;
  const size_t writes = flashWrites();
  // The data is block 1's whatever the number, so only the number can cause the refusal. Offset
  // 1024 * 40 would also lie far outside the 3072-byte stream.
  const auto r = sendBlock(GetParam().refused, stream.data() + 1024);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].negative()) << r[0];
  EXPECT_EQ(flashWrites(), writes);
}

// Going back from 2 to 1 is refused although a repeat is acknowledged: that holds only for the
// block accepted last.
INSTANTIATE_TEST_SUITE_P(Numbers, OutOfOrder,
                         testing::Values(NumberCase{"BeforeAnyBlock0", {}, 1}, NumberCase{"AGapAfter0", {0}, 2},
                                         NumberCase{"BackwardsAfter2", {0, 1, 2}, 1},
                                         NumberCase{"FarAhead", {0, 1}, 40}),
                         [](const testing::TestParamInfo<NumberCase>& i) { return std::string(i.param.name); });

// Block 0 is valid at any time. After blocks 0 and 1 the whole stream is taken from its beginning,
// and the payload lands at flash offset 0 again.
TEST_F(Blocks, Block0StartsTheStreamAgain) {
  ASSERT_EQ(Positives(sendBlock(0, stream.data())), 1u);
  ASSERT_EQ(Positives(sendBlock(1, stream.data() + 1024)), 1u);
  EXPECT_EQ(Positives(sendStream(stream)), 3u);
  EXPECT_EQ(flashBytes(0, 2900), std::string(stream.begin() + 128, stream.begin() + 3028));
}

// Garbage in block 0 would otherwise put the daemon in upload mode, where it
// answers no one else for 10 s.
TEST_F(Blocks, AGarbageBlock0IsRefusedAtOnceAndEveryoneIsServedOn) {
  const Bytes garbage = Pattern(1024, 99);
  testing::internal::CaptureStdout();
  const auto r = sendBlock(0, garbage.data());
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].negative()) << r[0];
  EXPECT_NE(out.find("update block 0 refused: no image header"), std::string::npos) << out;
  EXPECT_FALSE(Update_IsActive());
  EXPECT_EQ(flashWrites(), 0u);
  // The second client would get no answer if block 0 had opened the upload window.
  sendFrom(1);
  const auto other = request(0x10);  // one command pass
  ASSERT_EQ(other.size(), 1u);
  EXPECT_TRUE(other[0].positiveEchoOf(0x10, 0, 0, 0)) << other[0];
  // Nor does garbage continue a stream it did not start.
  sendFrom(0);
  EXPECT_EQ(Positives(sendBlock(1, stream.data() + 1024)), 0u);
  EXPECT_EQ(flashWrites(), 0u);
}

// Blocks 2-8 of a 9-block FPGA image after its sender sent blocks 0 and 1:
// from whom and after how long of a pause. (While the stream's upload window
// lasts, no other client is served at all.)
struct LaterCase {
  const char* name;
  int sender;  // 0 the sender of block 0, 1 another client
  uint32_t pauseMs;
  bool accepted;
};

class LaterBlocks : public Blocks, public testing::WithParamInterface<LaterCase> {};

TEST_P(LaterBlocks, BelongToTheSenderOfBlock0WhileItsBlocksKeepComing) {
  const LaterCase& c = GetParam();
  // 128 + 9000 = 9128 bytes are padded to 9216, which is exactly 9 blocks.
  const Bytes image = PadToBlocks(MakeImage(kKindFpga, 0, Pattern(9000, 3)));
  ASSERT_EQ(image.size(), 9u * 1024);
  ASSERT_EQ(Positives(sendBlock(0, image.data())), 1u);
  ASSERT_EQ(Positives(sendBlock(1, image.data() + 1024)), 1u);
  // Taken after blocks 0 and 1, so that a refusal can be checked against the flash content and not
  // just the number of writes.
  const std::string before = flashBytes(0, 9 * 1024);
  clock.advanceMs(c.pauseMs);
  sendFrom(c.sender);
  // The other client sends bytes of its own, with no header.
  const Bytes later = c.sender == 0 ? image : Pattern(9 * 1024, 4);
  testing::internal::CaptureStdout();
  size_t positives = 0;
  // Sends all seven remaining blocks even after a refusal, so that none of them can slip through
  // later.
  for (uint16_t n = 2; n < 9; ++n) positives += Positives(sendBlock(n, later.data() + 1024 * n));
  const std::string out = testing::internal::GetCapturedStdout();
  if (c.accepted) {
    EXPECT_EQ(positives, 7u);
    EXPECT_EQ(flashBytes(0, 9000), std::string(image.begin() + 128, image.begin() + 9128));
    return;
  }
  EXPECT_EQ(positives, 0u) << out;
  EXPECT_EQ(flashWrites(), 2u) << "nothing of the later blocks lands";
  EXPECT_EQ(flashBytes(0, 9 * 1024), before);
  EXPECT_FALSE(Update_IsActive());
  // The stream is over: its image stays unfinished, also for its own sender.
  EXPECT_NE(out.find("its image is unfinished"), std::string::npos) << out;
  EXPECT_EQ(Update_GetResult(), kUpdateBlockFailed);
  // Back to the first sender: block 2 would have been next, but the ended stream can't be resumed
  // from there.
  sendFrom(0);
  EXPECT_EQ(Positives(sendBlock(2, image.data() + 2048)), 0u);
  EXPECT_EQ(flashWrites(), 2u);
}

// The window is 10000 ms and its end is exclusive: a pause of 9000 ms is inside it, one of exactly
// 10000 ms is already too long.
INSTANTIATE_TEST_SUITE_P(Senders, LaterBlocks,
                         testing::Values(LaterCase{"SameSenderWithinTheWindow", 0, 9000, true},
                                         LaterCase{"SameSenderAfterTheWindow", 0, 10000, false},
                                         LaterCase{"OtherClientAfter30s", 1, 30000, false}),
                         [](const testing::TestParamInfo<LaterCase>& i) { return std::string(i.param.name); });

TEST_F(Blocks, ActiveFor10SecondsAfterTheLastData) {
  EXPECT_FALSE(Update_IsActive());
  request(0x10);
  EXPECT_FALSE(Update_IsActive());  // control requests carry no data
  sendBlock(0, stream.data());
  EXPECT_TRUE(Update_IsActive());
  clock.advanceMs(9999);
  EXPECT_TRUE(Update_IsActive());
  // Block 1 restarts the window. Without that, the next check would come 19998 ms after the last
  // data and fail.
  sendBlock(1, stream.data() + 1024);
  clock.advanceMs(9999);
  EXPECT_TRUE(Update_IsActive());
  clock.advanceMs(1);
  EXPECT_FALSE(Update_IsActive());
}

}  // namespace
