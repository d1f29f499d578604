// Thread stress for ThreadSanitizer: command builders append from two threads
// per worker class while both loops of both workers run, the owner replies to
// most commands, runs a watchdog pass after each send on a thread of its own,
// and flushes the queues as the builders' cap does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "scaled_clock.h"

namespace {

constexpr int kPerBuilder = 300;

template <class W>
struct Owner {
  std::mutex mutex;
  std::map<int, int> sendsPerId;  // id carried in the payload -> times sent
  std::vector<std::thread> watchdogPasses;
  std::atomic<int> replies{0};
  std::atomic<int> passedOn{0};
  bool stopping = false;  // guarded by mutex
  W worker;               // last: destroyed first, while the slots' state lives

  void joinWatchdogPasses() {
    std::vector<std::thread> passes;
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      passes.swap(watchdogPasses);
    }
    for (auto& t : passes) t.join();
  }

  static int idOf(const model_Protocoldata& r) {
    return r.payload.size() >= 4 ? (uint8_t(r.payload[0]) | uint8_t(r.payload[1]) << 8 | uint8_t(r.payload[2]) << 16)
                                 : -1;
  }

  void connect() {
    QObject::connect(
        &worker, &W::signalSendMessage, &worker,
        [this](model_Protocoldata r) {
          const int id = idOf(r);
          {
            std::lock_guard<std::mutex> lock(mutex);
            ++sendsPerId[id];
            if (!stopping) {
              const int sn = W::iSN;
              watchdogPasses.emplace_back([this, sn] { worker.timeoutWatchdog(sn); });
            }
          }
          if (id % 3 == 0) return;  // no reply: left to the time-out and the watchdog
          model_Protocoldata answer = r;
          answer.command = 0x74;
          {
            std::lock_guard<std::mutex> lock(W::receiveHexCmdlock);
            W::receivequeueHexCmd.enqueue(answer);
          }
          ++replies;
          std::lock_guard<std::mutex> lock(W::HexCmdlock);
          W::bRetFlag = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &W::signalSendReceiveMessage, &worker, [this](model_Protocoldata) { ++passedOn; },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &W::signalSendReceiveMessageWeb, &worker, [this](model_Protocoldata) { ++passedOn; },
        Qt::DirectConnection);
  }
};

template <class W>
void build(int builder) {
  for (int i = 0; i < kPerBuilder; ++i) {
    model_Protocoldata r;
    const int id = builder * kPerBuilder + i;
    r.command = 0x75;
    r.timeoutMs = 100 + (i % 5) * 100;
    r.payload = QByteArray(4, '\0');
    r.payload[0] = char(id & 0xFF);
    r.payload[1] = char((id >> 8) & 0xFF);
    r.payload[2] = char((id >> 16) & 0xFF);
    bool flush;
    {
      std::lock_guard<std::mutex> lock(W::HexCmdlock);
      flush = W::queueHexCmd.size() > 100;
    }
    if (flush) W::clearQueue();
    {
      std::lock_guard<std::mutex> lock(W::HexCmdlock);
      W::queueHexCmd.enqueue(r);
    }
    if (i % 50 == 0) W::timeoutClearQueue();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

template <class W>
void checkOwner(Owner<W>& owner) {
  std::lock_guard<std::mutex> lock(owner.mutex);
  EXPECT_GT(owner.sendsPerId.size(), 10u);
  for (const auto& [id, times] : owner.sendsPerId) {
    EXPECT_GE(id, 0);
    EXPECT_LT(id, 2 * kPerBuilder);
    EXPECT_LE(times, 2) << "command " << id << " resent more than once";
  }
  EXPECT_GT(owner.replies.load(), 0);
}

}  // namespace

TEST(WorkerStress, BuildersLoopsAndWatchdogsOnManyThreads) {
  ScaledClock clock(20);  // a 3000 ms time-out lasts 60 ms
  auto device = std::make_unique<Owner<biz_CMDSWork>>();
  auto web = std::make_unique<Owner<biz_CMDWork_web>>();
  device->connect();
  web->connect();
  device->worker.bRunSend = device->worker.bRunReceive = true;
  web->worker.bRunSend = web->worker.bRunReceive = true;

  std::vector<std::thread> threads;
  threads.emplace_back([&] { device->worker.qv8_GetQueueWork(); });
  threads.emplace_back([&] { device->worker.qv8_receiveGetQueueWork(); });
  threads.emplace_back([&] { web->worker.qv8_GetQueueWork(); });
  threads.emplace_back([&] { web->worker.qv8_receiveGetQueueWork(); });
  std::vector<std::thread> builders;
  for (int b = 0; b < 2; ++b) {
    builders.emplace_back([b] { build<biz_CMDSWork>(b); });
    builders.emplace_back([b] { build<biz_CMDWork_web>(b); });
  }
  for (auto& t : builders) t.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  device->worker.bRunSend = device->worker.bRunReceive = false;
  web->worker.bRunSend = web->worker.bRunReceive = false;
  for (auto& t : threads) t.join();
  // The owner's watchdog passes end by themselves; the worker's own ones end
  // with the worker. A resend of the worker's may still reach the owner.
  device->joinWatchdogPasses();
  web->joinWatchdogPasses();

  checkOwner(*device);
  checkOwner(*web);
  EXPECT_GT(device->passedOn.load(), 0);
  EXPECT_GT(web->passedOn.load(), 0);
  device.reset();
  web.reset();
}
