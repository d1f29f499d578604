/*
 * Checks which replies the workers pass on and how the receive loop paces itself. A table of
 * replies goes straight through the static filter of both classes, and the loop tests then queue
 * replies and run the real loop on the test's own thread under the scripted clock, so no time is
 * really spent waiting. Signals arrive by direct call during the loop, which lets the test compare
 * results as soon as it returns. The device type is class-wide, so changing it needs a reset
 * between cases.
 */
#include <gtest/gtest.h>

#include "worker_fixture.h"

namespace {

// The stated length and the real payload size are separate arguments, so a test can make them
// disagree. The length is split low byte first: 0x100 gives param2 = 0 and param3 = 1.
model_Protocoldata reply(uint8_t cmd, uint8_t sub, int length, int payloadSize) {
  model_Protocoldata r = command(cmd, sub);
  r.param2 = static_cast<uint8_t>(length & 0xFF);
  r.param3 = static_cast<uint8_t>(length >> 8);
  r.payload = QByteArray(payloadSize, '\x01');
  return r;
}

}  // namespace

// Here length is what the reply claims in param2 and param3, while payloadSize is what it really
// carries; the filter needs both to reach the minimum.
struct FilterCase {
  const char* name;
  int deviceType;
  uint8_t command;
  uint8_t subCommand;
  int length;
  int payloadSize;
  bool passes;
};

class ReplyFilter : public ::testing::TestWithParam<FilterCase> {
 protected:
  // Puts back the initial value, because the static would otherwise carry another device type into
  // later tests and switch the length rules off there.
  void TearDown() override {
    biz_CMDSWork::deviceType = 0x410100;
    biz_CMDWork_web::deviceType = 0x410100;
  }
};

TEST_P(ReplyFilter, FollowsTheLengthRules) {
  const FilterCase& c = GetParam();
  biz_CMDSWork::deviceType = c.deviceType;
  biz_CMDWork_web::deviceType = c.deviceType;
  const model_Protocoldata r = reply(c.command, c.subCommand, c.length, c.payloadSize);
  EXPECT_EQ(biz_CMDSWork::checkRecvData(r), c.passes);
  EXPECT_EQ(biz_CMDWork_web::checkRecvData(r), c.passes);
}

// Rows sit on either side of a minimum, often with only one of the two sizes short: for 0xF1/0x16
// the minimum is 12, so 12/12 passes while 12/11 and 11/12 fail. The 0x100 row passes only if the
// high byte is counted, as its low byte alone is 0. The last two rows use other device types,
// where even a reply dropped under 0x410100 gets through.
INSTANTIATE_TEST_SUITE_P(Table, ReplyFilter,
                         ::testing::Values(FilterCase{"key_block_exact", 0x410100, 0xF1, 0x16, 12, 12, true},
                                           FilterCase{"key_block_payload_short", 0x410100, 0xF1, 0x16, 12, 11, false},
                                           FilterCase{"key_block_length_short", 0x410100, 0xF1, 0x16, 11, 12, false},
                                           FilterCase{"port_info_33", 0x410100, 0xF1, 0x03, 33, 40, true},
                                           FilterCase{"port_info_32", 0x410100, 0xF1, 0x03, 32, 40, false},
                                           FilterCase{"layer_ab_21", 0x410100, 0xF1, 0x40, 21, 21, true},
                                           FilterCase{"layer_ab_20", 0x410100, 0xF1, 0x40, 20, 21, false},
                                           FilterCase{"device_info_20", 0x410100, 0xF1, 0x44, 21, 20, false},
                                           FilterCase{"password_5", 0x410100, 0xF1, 0x41, 5, 5, true},
                                           FilterCase{"password_4", 0x410100, 0xF1, 0x41, 4, 5, false},
                                           FilterCase{"camera_16", 0x410100, 0xF1, 0xC0, 16, 16, true},
                                           FilterCase{"camera_15", 0x410100, 0xF1, 0xC0, 16, 15, false},
                                           FilterCase{"length_high_byte_counts", 0x410100, 0xF1, 0xC0, 0x100, 16, true},
                                           FilterCase{"other_block_any_length", 0x410100, 0xF1, 0x05, 0, 0, true},
                                           FilterCase{"tbar_report_dropped", 0x410100, 0x78, 0x08, 2, 2, false},
                                           FilterCase{"other_switch_reply", 0x410100, 0x78, 0x06, 0, 0, true},
                                           FilterCase{"other_command", 0x410100, 0x74, 0x16, 0, 0, true},
                                           FilterCase{"other_family_short_block", 0x4100, 0xF1, 0x16, 1, 1, true},
                                           FilterCase{"other_family_tbar", -1, 0x78, 0x08, 0, 0, true}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(ReplyFilterHelpers, CombineAndCheck) {
  EXPECT_EQ(biz_CMDSWork::combineTwoByte(0x34, 0x12), 0x1234);
  EXPECT_EQ(biz_CMDSWork::combineTwoByte(0xFF, 0xFF), 0xFFFF);
  EXPECT_TRUE(biz_CMDSWork::checkDatabuff(12, 0, 12, 12));
  EXPECT_FALSE(biz_CMDSWork::checkDatabuff(11, 0, 12, 12));
  EXPECT_FALSE(biz_CMDSWork::checkDatabuff(12, 0, 11, 12));
  // Low byte 0 and high byte 1 combine to 256, which just meets the minimum.
  EXPECT_TRUE(biz_CMDSWork::checkDatabuff(0, 1, 300, 256));
}

// The receive loop passes on what the filter lets through, on the class's own
// reply signal, one reply per 20 ms pass followed by 10 ms except after
// replies of command 0x16.
template <class W>
class ReceiveLoop : public WorkerTest<W> {
 protected:
  // Runs exactly n passes, counted by their opening 20 ms sleep; the 10 ms sleep after a reply is
  // not counted. Clearing the flag during the nth sleep still lets that pass handle its reply,
  // since the loop tests the flag only at the top. The hook refers to the local counter, so it is
  // removed before returning.
  void runReceivePasses(int n) {
    int passes = 0;
    this->clock.onSleep([this, n, &passes](int ms) {
      if (ms == W::kReceivePassMs && ++passes == n) this->worker.bRunReceive = false;
    });
    this->worker.bRunReceive = true;
    this->worker.qv8_receiveGetQueueWork();
    this->clock.onSleep(nullptr);
  }
  void appendReply(const model_Protocoldata& r) {
    std::lock_guard<std::mutex> lock(W::receiveHexCmdlock);
    W::receivequeueHexCmd.enqueue(r);
  }
};

// Maps each worker class to the signal its emitReply uses and to the one that must stay silent, so
// one typed test serves both.
template <class W>
struct ReplySignal;
template <>
struct ReplySignal<biz_CMDSWork> {
  static constexpr auto passed = &biz_CMDSWork::signalSendReceiveMessage;
  static constexpr auto other = &biz_CMDSWork::signalSendReceiveMessageWeb;
};
template <>
struct ReplySignal<biz_CMDWork_web> {
  static constexpr auto passed = &biz_CMDWork_web::signalSendReceiveMessageWeb;
  static constexpr auto other = &biz_CMDWork_web::signalSendReceiveMessage;
};

using Workers = ::testing::Types<biz_CMDSWork, biz_CMDWork_web>;
TYPED_TEST_SUITE(ReceiveLoop, Workers);

TYPED_TEST(ReceiveLoop, PassesWhatTheFilterLetsThroughOnItsOwnSignal) {
  using W = TypeParam;
  std::vector<model_Protocoldata> passed;
  int onOther = 0;
  QObject::connect(&this->worker, ReplySignal<W>::passed, [&](model_Protocoldata r) { passed.push_back(r); });
  QObject::connect(&this->worker, ReplySignal<W>::other, [&](model_Protocoldata) { ++onOther; });

  this->appendReply(reply(0xF1, 0x16, 12, 12));  // passes
  this->appendReply(reply(0x78, 0x08, 2, 2));    // dropped
  this->appendReply(reply(0x16, 0x01, 0, 0));    // passes, no 10 ms after it
  // The stated 33 meets the minimum, but the 32-byte payload falls one short.
  this->appendReply(reply(0xF1, 0x03, 33, 32));  // dropped
  this->appendReply(reply(0x74, 0x01, 0, 0));    // passes
  // Five passes consume the five replies and two more find the queue empty.
  this->runReceivePasses(7);

  ASSERT_EQ(passed.size(), 3u);
  EXPECT_EQ(passed[0].subCommand, 0x16);
  EXPECT_EQ(passed[0].payload.size(), 12);
  EXPECT_EQ(passed[1].command, 0x16);
  EXPECT_EQ(passed[2].command, 0x74);
  EXPECT_EQ(onOther, 0);
  // By pass: 20+10 for the first reply, 20 for the dropped one, 20 for command 0x16, 20 for the
  // second drop, 20+10 for the last reply, then 20 for each empty pass.
  EXPECT_EQ(this->clock.sleeps(), (std::vector<int>{20, 10, 20, 20, 20, 20, 10, 20, 20}));
  // Empty passes leave lastReceived untouched, so it still holds the final reply.
  EXPECT_EQ(this->worker.lastReceived.command, 0x74);
  EXPECT_TRUE(W::receivequeueHexCmd.isEmpty());
}
