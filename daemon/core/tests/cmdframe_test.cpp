/*
 * Checks the text-frame codec, the parser that picks frames out of a character stream, and the
 * reader for the binary block that can follow a frame. The codec tests go between the 19-character
 * text and its record, and the parser tests compare the list of completed frames. The block tests
 * feed the reader from a small ring or a scripted source. They run on a virtual clock, so waiting
 * costs no real time and can be measured exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdframe.h"
#include "systick_clock.h"

namespace {

// Feeds text to a parser; returns every frame it completed, in order.
std::vector<std::string> feed(CmdFrameParser* parser, const std::string& text) {
  // The text is copied as soon as the receiver returns 0, before further characters go through the
  // same parser.
  std::vector<std::string> frames;
  for (char c : text)
    if (CmdFrame_Receive(parser, c) == 0) frames.push_back(parser->text);
  return frames;
}

TEST(CmdFrameCodec, GoldenRequestDecodesAndItsReplyEncodes) {
  Command_TypeDef req{};
  StrToRs232Command("<T000168010000006A>", &req);
  EXPECT_EQ(req.address, 0);
  EXPECT_EQ(req.sequence, 1);
  EXPECT_EQ(req.command, 0x68);
  EXPECT_EQ(req.subCommand, 1);
  EXPECT_EQ(req.checksum, 0x6A);
  EXPECT_TRUE(CheckSum(&req));

  // The copy still holds the request's checksum 0x6A, so the encoder has to work out a new one:
  // 0x6A + 0x41 + 0x06 + 0x01 = 0xB2. The digits come out in lower case.
  Command_TypeDef reply = req;
  reply.data0 = 0x41;
  reply.data1 = 0x06;
  reply.data2 = 0x01;
  char text[] = "<F................>";
  Rs232CommandToStr(&reply, text);
  EXPECT_STREQ(text, "<F00016801410601b2>");
}

TEST(CmdFrameCodec, LowerCaseRequestIsTheSameRecord) {
  Command_TypeDef upper{}, lower{};
  StrToRs232Command("<T000168010000006A>", &upper);
  StrToRs232Command("<t000168010000006a>", &lower);
  EXPECT_EQ(0, memcmp(&upper, &lower, sizeof upper));
}

// The sum is taken over the seven bytes before the checksum and printed in decimal: 0x01 + 0x68 +
// 0x01 = 0x6A = 106, not the 0x6B received.
TEST(CmdFrameCodec, WrongLastDigitsFailTheChecksumAndPrintTheSum) {
  Command_TypeDef req{};
  StrToRs232Command("<T000168010000006B>", &req);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CheckSum(&req));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "checksum=106\r\n");
}

// Each digit is judged alone, so "Fz" keeps its high half. ByteToHexChar writes two characters and
// no terminator, hence the explicit length below.
TEST(CmdFrameCodec, NonHexDigitsCountAsZero) {
  EXPECT_EQ(HexCharToByte("zz"), 0);
  EXPECT_EQ(HexCharToByte("Fz"), 0xF0);
  EXPECT_EQ(HexCharToByte("aF"), 0xAF);
  char two[2];
  ByteToHexChar(0xAB, two);
  EXPECT_EQ(std::string(two, 2), "ab");
}

// The length 5 includes the sum byte. The four others add up to 0x103, of which the low eight
// bits, 0x03, are kept.
TEST(CmdFrameCodec, BufferChecksumIsTheLastByte) {
  uint8_t block[5] = {0x80, 0x80, 0x01, 0x02, 0};
  SetBufferCheckSum(block, 5);
  EXPECT_EQ(block[4], 0x03);
}

// The name becomes part of the test's name, where googletest accepts only letters, digits and
// underscores.
struct ParserCase {
  const char* name;
  std::string input;
  std::vector<std::string> frames;
};

class CmdFrameParserCases : public testing::TestWithParam<ParserCase> {};

TEST_P(CmdFrameParserCases, CompletesExactlyTheseFrames) {
  CmdFrameParser parser;
  CmdFrame_ResetParser(&parser);
  EXPECT_EQ(feed(&parser, GetParam().input), GetParam().frames);
}

const char kGolden[] = "<T000168010000006A>";

// A frame completes by its length, not by its end mark, so a wrong last character still comes
// through and is left to the caller to judge. A '<' inside a frame starts it afresh, and a frame
// whose second character is F is passed over.
INSTANTIATE_TEST_SUITE_P(
    Frames, CmdFrameParserCases,
    testing::Values(ParserCase{"plain", kGolden, {kGolden}},
                    ParserCase{"lower_case", "<T000168010000006a>", {"<T000168010000006a>"}},
                    ParserCase{"junk_before", "xx>T<q9" + std::string(kGolden), {kGolden}},
                    ParserCase{"doubled_open", "<" + std::string(kGolden), {kGolden}},
                    ParserCase{"two_in_a_row", std::string(kGolden) + kGolden, {kGolden, kGolden}},
                    ParserCase{"restart_inside", "<T0001680<T000168010000006A>", {kGolden}},
                    ParserCase{"reply_frames_ignored", "<F00016801410601b2>", {}},
                    ParserCase{"bad_end_mark_still_completes", "<T000168010000006A]", {"<T000168010000006A]"}},
                    ParserCase{"short_frame_waits", "<T0001680100", {}}),
    [](const testing::TestParamInfo<ParserCase>& info) { return std::string(info.param.name); });

TEST(CmdFrameParser, FrameSplitOverManyPiecesIsAssembled) {
  CmdFrameParser parser;
  CmdFrame_ResetParser(&parser);
  std::vector<std::string> frames;
  const std::string frame = kGolden;
  // Nineteen characters make six pieces of three and one of a single character, so the parser has
  // to keep its position between calls to feed.
  for (size_t i = 0; i < frame.size(); i += 3) {
    auto got = feed(&parser, frame.substr(i, 3));
    frames.insert(frames.end(), got.begin(), got.end());
  }
  EXPECT_EQ(frames, std::vector<std::string>{kGolden});
}

class DataBlock : public testing::Test {
 protected:
  void SetUp() override { pipe_init(&ring_, storage_, sizeof storage_); }
  // A failed ASSERT here leaves only this helper; the test that called it goes on.
  void put(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) ASSERT_EQ(pipe_write(&ring_, b), 1);
  }
  uint8_t storage_[64];
  _Pipe_t ring_;
  VirtualClock clock_;
  uint8_t buffer_[8] = {};
};

// The sum byte follows the data, 1 + 2 + 3 = 6, and is not counted in the returned length.
TEST_F(DataBlock, GoodSumGivesTheLength) {
  put({1, 2, 3, 6});
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 3, 10), 3);
  EXPECT_EQ(buffer_[2], 3);
}

TEST_F(DataBlock, WrongSumGivesZero) {
  put({1, 2, 3, 7});
  testing::internal::CaptureStdout();
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 3, 10), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "re checksum error\r");
}

// The first read uses up all three bytes while waiting for a sum, so the second starts on an empty
// ring and reports the two bytes it got.
TEST_F(DataBlock, MissingSumByteGivesZeroAndAShortBlockItsCount) {
  put({1, 2, 3});
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 3, 10), 0);
  put({1, 2});
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 3, 10), 2);
}

TEST_F(DataBlock, LengthZeroOrBeyondTheBufferIsRefusedUnread) {
  put({1, 2, 3, 4, 5, 6, 7, 8, 9, 45});
  testing::internal::CaptureStdout();
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 0, 10), 0);
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 8, 10), 0);  // 8 + sum > 8
  testing::internal::GetCapturedStdout();
  // No time slept means both calls returned without polling. The next read starting at 1 and
  // leaving 9 shows that they took nothing from the ring either.
  EXPECT_EQ(clock_.sleptUs(), 0u);
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 7, 10), 0);  // 1..7 then 8: wrong sum, but read
  uint8_t next = 0;
  EXPECT_EQ(pipe_read(&ring_, &next), 1);
  EXPECT_EQ(next, 9);
}

TEST_F(DataBlock, GivesUpAfterBudgetPlusTwoEmptyPollsOf2Ms) {
  put({5});
  EXPECT_EQ(CmdFrame_ReadBlock(&ring_, buffer_, sizeof buffer_, 3, 1500), 1);
  EXPECT_EQ(clock_.sleptUs(), (1500u + 2u) * 2000u);
}

TEST_F(DataBlock, EmptyPollsAreCountedOverTheWholeBlock) {
  // A source that delivers one byte after every second empty poll.
  struct Trickle {
    int polls = 0;
    int sent = 0;
  } trickle;
  // Returning 0 means nothing has arrived yet. Polls 1, 2, 4, 5 and 7 are empty and polls 3 and 6
  // deliver. If a byte restarted the count, two empty polls in a row would never use up the
  // budget.
  auto source = [](void* context, uint8_t* bytes, int) {
    Trickle* t = static_cast<Trickle*>(context);
    if (++t->polls % 3 != 0) return 0;
    bytes[0] = 1;
    ++t->sent;
    return 1;
  };
  // Budget 3: the fifth empty poll gives up, so two bytes arrive first.
  EXPECT_EQ(CmdFrame_ReadBlock(source, &trickle, buffer_, sizeof buffer_, 5, 3), 2);
  EXPECT_EQ(clock_.sleptUs(), 5u * 2000u);
}

}  // namespace
