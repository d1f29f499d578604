#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "worker_fixture.h"

namespace {

// Polls for a condition that another thread makes true.
template <class Pred>
bool eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

class Watchdog : public WorkerTest<biz_CMDSWork> {
 protected:
  using W = biz_CMDSWork;
  // Sends one command and returns the sequence value to watch it under.
  int sendOne(int timeoutMs = 3000) {
    enqueue<W>(command(0x74, 0x01, timeoutMs));
    runSendPasses(1);
    EXPECT_EQ(sent.size(), 1u);
    return W::iSN;
  }
};

TEST_F(Watchdog, ReplyArrivedMeansNothingToDo) {
  const int sn = sendOne();
  reportReply<W>();
  worker.timeoutWatchdog(sn);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(initCore, 0);
  EXPECT_EQ(W::iTimeoutCount, 0);
  EXPECT_EQ(clock.sleeps().back(), 3000);
}

TEST_F(Watchdog, ResendsOnceThenGivesUp) {
  const int sn = sendOne(700);
  clock.clearSleeps();
  worker.timeoutWatchdog(sn);
  // The first pass resent the same record after signalInitCore and a gap.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(initCore, 1);
  EXPECT_EQ(sent[1].record.seq, sent[0].record.seq);
  EXPECT_EQ(sent[1].record.command, 0x74);
  // The second pass runs on a thread of the worker and frees the channel.
  ASSERT_TRUE(eventually([] { return W::bRetFlag.load(); }));
  EXPECT_EQ(W::iTimeoutCount, 2);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(initCore, 1);
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{700, 20, 700}));
}

TEST_F(Watchdog, NewerCommandSilencesAPendingPass) {
  const int sn = sendOne();
  bool inside = false;
  clock.onSleep([&](int ms) {
    if (ms != 3000 || inside) return;
    inside = true;
    // While the pass sleeps, the reply comes and the next command goes out.
    reportReply<W>();
    enqueue<W>(command(0x75));
    runSendPasses(1);
    inside = false;
  });
  worker.timeoutWatchdog(sn);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].record.command, 0x75);
  EXPECT_EQ(initCore, 0);
  EXPECT_EQ(W::iTimeoutCount, 0);
  EXPECT_FALSE(W::bRetFlag);  // the newer command is still in flight
}

TEST_F(Watchdog, FlushSilencesAPendingPass) {
  const int sn = sendOne();
  clock.onSleep([](int ms) {
    if (ms == 3000) W::clearQueue();
  });
  worker.timeoutWatchdog(sn);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(initCore, 0);
  EXPECT_EQ(W::iTimeoutCount, 0);
}

TEST_F(Watchdog, SleepsTheTimeOutOfTheCommandInFlight) {
  sendOne(1234);
  clock.clearSleeps();
  worker.setWatchdogSleepTime();
  EXPECT_EQ(clock.sleeps(), std::vector<int>{1234});
}

// The real clock, told when a sleep starts; the first `quickSleeps` sleeps
// return at once.
class SignallingClock : public WorkerClock {
 public:
  explicit SignallingClock(size_t quickSleeps = 0) : quickSleeps(quickSleeps) { install(this); }
  ~SignallingClock() override { install(nullptr); }
  bool sleepMs(int ms, StopFlag* stop) override {
    bool quick;
    {
      std::lock_guard<std::mutex> lock(mutex);
      sleepsStarted.push_back(ms);
      quick = sleepsStarted.size() <= quickSleeps;
    }
    changed.notify_all();
    if (quick) return !(stop && stop->raised());
    return WorkerClock::sleepMs(ms, stop);
  }
  bool waitForSleeps(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return sleepsStarted.size() >= n; });
  }
  const size_t quickSleeps;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> sleepsStarted;
};

// Passes of a destroyed worker must end with it: the destructor wakes them
// and waits, so nothing touches the worker afterwards (ASan would tell).
TEST(WatchdogLifetime, DestructorEndsPassesAtOnceOnEveryThread) {
  resetClassState<biz_CMDSWork>();
  std::atomic<int> sends{0};
  {
    ScriptedClock scripted;  // quick send pass
    auto worker = std::make_unique<biz_CMDSWork>();
    QObject::connect(worker.get(), &biz_CMDSWork::signalSendMessage, [&](model_Protocoldata) { ++sends; });
    enqueue<biz_CMDSWork>(command(0x74, 0, 10000));
    scripted.onSleep([&](int ms) {
      if (ms == biz_CMDSWork::kPassMs) worker->bRunSend = false;
    });
    worker->bRunSend = true;
    worker->qv8_GetQueueWork();
    ASSERT_EQ(sends, 1);
    const int sn = biz_CMDSWork::iSN;

    SignallingClock clock;  // real sleeps from here on
    // One pass on an owner's thread, sleeping its 10 s time-out.
    std::thread owner([&] { worker->timeoutWatchdog(sn); });
    ASSERT_TRUE(clock.waitForSleeps(1));
    const auto start = std::chrono::steady_clock::now();
    worker.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(500));
    owner.join();
  }
  EXPECT_EQ(sends, 1);
  EXPECT_EQ(biz_CMDSWork::iTimeoutCount, 0);
  resetClassState<biz_CMDSWork>();
}

TEST(WatchdogLifetime, ThreadStartedByAResendIsJoinedByTheDestructor) {
  resetClassState<biz_CMDSWork>();
  std::atomic<int> sends{0};
  {
    auto worker = std::make_unique<biz_CMDSWork>();
    QObject::connect(worker.get(), &biz_CMDSWork::signalSendMessage, [&](model_Protocoldata) { ++sends; });
    {
      ScriptedClock scripted;
      enqueue<biz_CMDSWork>(command(0x74));
      scripted.onSleep([&](int ms) {
        if (ms == biz_CMDSWork::kPassMs) worker->bRunSend = false;
      });
      worker->bRunSend = true;
      worker->qv8_GetQueueWork();
    }
    {
      std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
      worker->currentCmd.timeoutMs = 10000;
    }
    // The owner's pass and its 20 ms gap go by at once; the pass that the
    // resend starts on a worker thread sleeps 10 s for real.
    SignallingClock clock(2);
    std::thread owner([&] { worker->timeoutWatchdog(biz_CMDSWork::iSN); });
    ASSERT_TRUE(clock.waitForSleeps(3));
    owner.join();
    EXPECT_EQ(sends, 2);
    const auto start = std::chrono::steady_clock::now();
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(biz_CMDSWork::iTimeoutCount, 1);
  resetClassState<biz_CMDSWork>();
}

// The owner's loop threads may still be inside a pass when the worker goes
// away: the destructor waits for them to leave, so no pass reads the freed
// worker (ASan would tell).
TEST(LoopLifetime, DestructorWaitsForLoopsStillInAPass) {
  resetClassState<biz_CMDSWork>();
  auto worker = std::make_unique<biz_CMDSWork>();
  std::atomic<bool> sent{false};
  std::atomic<bool> replied{false};
  QObject::connect(worker.get(), &biz_CMDSWork::signalSendMessage, [&](model_Protocoldata) { sent = true; });
  QObject::connect(worker.get(), &biz_CMDSWork::signalSendReceiveMessage, [&](model_Protocoldata) { replied = true; });
  enqueue<biz_CMDSWork>(command(0x74));
  {
    std::lock_guard<std::mutex> lock(biz_CMDSWork::receiveHexCmdlock);
    biz_CMDSWork::receivequeueHexCmd.enqueue(command(0x74));
  }
  worker->bRunSend = true;
  worker->bRunReceive = true;
  biz_CMDSWork* raw = worker.get();
  std::thread sendLoop([raw] { raw->qv8_GetQueueWork(); });
  std::thread receiveLoop([raw] { raw->qv8_receiveGetQueueWork(); });
  // Both loops are running: the send loop is in the sleep that follows a
  // send, the receive loop in the one that follows a reply.
  ASSERT_TRUE(eventually([&] { return sent.load() && replied.load(); }));
  const auto start = std::chrono::steady_clock::now();
  worker.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  sendLoop.join();
  receiveLoop.join();
  resetClassState<biz_CMDSWork>();
}
