#include <gtest/gtest.h>

#include "worker_fixture.h"

using Workers = ::testing::Types<biz_CMDSWork, biz_CMDWork_web>;
template <class W>
class SendLoop : public WorkerTest<W> {};
TYPED_TEST_SUITE(SendLoop, Workers);

TYPED_TEST(SendLoop, ThreeQueuedCommandsWithoutReplyEmitOneSend) {
  using W = TypeParam;
  for (uint8_t c : {0x74, 0x75, 0x76}) enqueue<W>(command(c));
  this->runSendPasses(150);
  ASSERT_EQ(this->sent.size(), 1u);
  EXPECT_EQ(this->sent[0].record.command, 0x74);
  EXPECT_EQ(this->sent[0].record.seq, 1);
  EXPECT_EQ(this->queueSizes, std::vector<int>{2});
  EXPECT_EQ(W::queueHexCmd.size(), 2);
  EXPECT_FALSE(W::bRetFlag);
  EXPECT_EQ(this->worker.currentCmd.command, 0x74);
}

// With the channel busy and no reply, each command frees the channel after
// 200 idle passes (3000 ms counted in 15 ms passes); the passes behind a
// waiting queue last 25 ms, so the wall time is longer than the time-out.
TYPED_TEST(SendLoop, TimeOutFreesTheChannelAndTheNextCommandGoesOut) {
  using W = TypeParam;
  for (uint8_t c : {0x74, 0x75, 0x76}) enqueue<W>(command(c));
  this->runSendPasses(410);
  EXPECT_EQ(this->sentPasses(), (std::vector<int>{1, 202, 403}));
  EXPECT_EQ(this->sentSeqs(), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(this->sent.size(), 3u);
  EXPECT_EQ(this->sent[1].atMs - this->sent[0].atMs, 30 + 200 * 25 + 25);
  EXPECT_EQ(this->queueSizes, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(W::iTimeoutCount, 0);  // each send restarts the count
}

struct IdlePassCase {
  int timeoutMs;
  int idlePasses;  // idle passes after which the channel is free again
};

class SendLoopTimeout : public WorkerTest<biz_CMDSWork>, public ::testing::WithParamInterface<IdlePassCase> {};

TEST_P(SendLoopTimeout, ChannelFreedAfterExactlyTheIdlePasses) {
  using W = biz_CMDSWork;
  const IdlePassCase c = GetParam();
  enqueue<W>(command(0x68, 0x19, c.timeoutMs));
  // The command goes out in pass 1; idle passes follow. The hook runs at the
  // start of a pass and sees the state the earlier passes left.
  bool busyBeforeLastIdlePass = false;
  bool freeAfterIt = false;
  int countBeforeLastIdlePass = -1;
  runSendPasses(c.idlePasses + 6, [&](int pass) {
    if (pass == 1 + c.idlePasses) {
      busyBeforeLastIdlePass = !W::bRetFlag;
      countBeforeLastIdlePass = W::iWatchdogSleepCnt;
    }
    if (pass == 2 + c.idlePasses) freeAfterIt = W::bRetFlag && W::iTimeoutCount == 1;
  });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(busyBeforeLastIdlePass) << "freed one idle pass too early";
  EXPECT_EQ(countBeforeLastIdlePass, c.idlePasses - 1);
  EXPECT_TRUE(freeAfterIt);
  // Later idle passes keep the channel free without counting more time-outs.
  EXPECT_TRUE(W::bRetFlag);
  EXPECT_EQ(W::iTimeoutCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SendLoopTimeout,
                         ::testing::Values(IdlePassCase{3000, 200}, IdlePassCase{3001, 201}, IdlePassCase{100, 7},
                                           IdlePassCase{15, 1}, IdlePassCase{0, 1}, IdlePassCase{-5, 1}),
                         [](const ::testing::TestParamInfo<IdlePassCase>& info) {
                           const int t = info.param.timeoutMs;
                           return std::string(t < 0 ? "minus" : "ms") + std::to_string(t < 0 ? -t : t);
                         });

TYPED_TEST(SendLoop, ReplyAtOnceSendsOnConsecutivePassesWithRisingSequence) {
  using W = TypeParam;
  this->replyAtOnce = true;
  for (uint8_t c : {0x74, 0x75, 0x76}) enqueue<W>(command(c));
  this->runSendPasses(5);
  EXPECT_EQ(this->sentPasses(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(this->sentSeqs(), (std::vector<int>{1, 2, 3}));
  // Prescribed spacing: 15 + 10 + 30 ms from send to send.
  EXPECT_EQ(this->sent[1].atMs - this->sent[0].atMs, 55);
  EXPECT_EQ(W::iSN, 4);
}

TYPED_TEST(SendLoop, SequenceLowByteWrapsAfter255) {
  using W = TypeParam;
  this->replyAtOnce = true;
  W::iSN = 254;
  for (int i = 0; i < 3; ++i) enqueue<W>(command(0x78, 0x06));
  this->runSendPasses(3);
  EXPECT_EQ(this->sentSeqs(), (std::vector<int>{254, 255, 0}));
  EXPECT_EQ(W::iSN, 257);
}

TYPED_TEST(SendLoop, ReportedReplyFreesTheChannelForTheNextPass) {
  using W = TypeParam;
  for (uint8_t c : {0x74, 0x75}) enqueue<W>(command(c));
  this->runSendPasses(60, [](int pass) {
    if (pass == 40) reportReply<W>();
  });
  EXPECT_EQ(this->sentPasses(), (std::vector<int>{1, 40}));
}

TYPED_TEST(SendLoop, ClassWideStateIsPerClass) {
  using W = TypeParam;
  using Other = std::conditional_t<std::is_same<W, biz_CMDSWork>::value, biz_CMDWork_web, biz_CMDSWork>;
  enqueue<Other>(command(0x74));
  this->runSendPasses(3);
  EXPECT_TRUE(this->sent.empty());
  EXPECT_EQ(Other::queueHexCmd.size(), 1);
  EXPECT_EQ(Other::iSN, 1);
}

TYPED_TEST(SendLoop, ClearQueueFlushesFreesTheChannelAndAdvancesTheSequence) {
  using W = TypeParam;
  for (uint8_t c : {0x74, 0x75, 0x76}) enqueue<W>(command(c));
  this->runSendPasses(10, [](int pass) {
    if (pass == 5) W::clearQueue();
  });
  EXPECT_EQ(this->sent.size(), 1u);
  EXPECT_TRUE(W::queueHexCmd.isEmpty());
  EXPECT_TRUE(W::bRetFlag);
  EXPECT_EQ(W::iSN, 3);
  // The flush counted no time-out, and the loop's idle test now sees a new
  // sequence value: a long idle stretch counts none either.
  this->runSendPasses(300);
  EXPECT_EQ(W::iTimeoutCount, 0);
  enqueue<W>(command(0x77));
  this->runSendPasses(1);
  ASSERT_EQ(this->sent.size(), 2u);
  EXPECT_EQ(this->sent[1].record.seq, 3);
}

TYPED_TEST(SendLoop, StopsWhenTheRunFlagIsClear) {
  enqueue<TypeParam>(command(0x74));
  this->worker.bRunSend = false;
  this->worker.qv8_GetQueueWork();
  EXPECT_TRUE(this->sent.empty());
  EXPECT_TRUE(this->clock.sleeps().empty());
}

struct ClearCase {
  int timeouts;
  bool flushed;
};

class TimeoutClearQueue : public WorkerTest<biz_CMDWork_web>, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(TimeoutClearQueue, FlushesOnlyFromTenTimeOuts) {
  using W = biz_CMDWork_web;
  for (int i = 0; i < 4; ++i) enqueue<W>(command(0x10));
  W::bRetFlag = false;
  W::iSN = 9;
  W::iTimeoutCount = GetParam().timeouts;
  W::timeoutClearQueue();
  EXPECT_EQ(W::queueHexCmd.isEmpty(), GetParam().flushed);
  EXPECT_EQ(W::iTimeoutCount, GetParam().flushed ? 0 : GetParam().timeouts);
  EXPECT_FALSE(W::bRetFlag);  // left alone
  EXPECT_EQ(W::iSN, 9);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeoutClearQueue,
                         ::testing::Values(ClearCase{0, false}, ClearCase{9, false}, ClearCase{10, true},
                                           ClearCase{11, true}),
                         [](const ::testing::TestParamInfo<ClearCase>& info) {
                           return "timeouts" + std::to_string(info.param.timeouts);
                         });
