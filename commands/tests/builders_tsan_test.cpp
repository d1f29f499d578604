// Thread stress for ThreadSanitizer: builders of every class append from two
// threads while the send and receive loops of both workers run, the owner
// answers through the device path's hooks, and the queue cap flushes now and
// then. Every record that goes out must be whole.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "dal_updatetool.h"
#include "dal_vesk.h"
#include "dal_yarro1.h"
#include "dal_zorv.h"
#include "scaled_clock.h"

namespace {

constexpr int kRounds = 150;

uint8_t sum8(const QByteArray& bytes) {
  // Computed apart from the library's own sum8, so a wrong sum there cannot confirm itself here.
  uint8_t s = 0;
  for (char c : bytes) s = uint8_t(s + uint8_t(c));
  return s;
}

// A block record is whole when its last byte is the sum of the others and,
// for 0xF0 blocks, param2/param3 carry its length.
bool whole(const model_Protocoldata& r) {
  // Records of other commands and empty payloads pass unchecked; this also keeps back() below from
  // being called on an empty array.
  if (r.payload.isEmpty() || (r.command != 0xF0 && r.command != 0x9A)) return true;
  // The length counts the sum byte and is split low byte first: a payload of 257 bytes needs
  // param2 = 1 and param3 = 1.
  if (r.command == 0xF0 && (r.param3 << 8 | r.param2) != r.payload.size()) return false;
  return uint8_t(r.payload.back()) == sum8(r.payload.left(r.payload.size() - 1));
}

// Tallies of what one worker emitted. The slots run on the worker's loop threads, so the map is
// guarded by the mutex and the two counters are atomic.
struct Owner {
  std::mutex mutex;
  std::map<int, int> sentByCommand;
  std::atomic<int> broken{0};
  std::atomic<int> repliesPassedOn{0};
};

// Body of one builder thread. The builders and models are locals, so the two threads meet in the
// class-wide state behind them, such as the worker queues, and not in these objects.
void build(int id) {
  dal_vesk vesk;
  dal_zorv zorv;
  dal_yarro1 yarro;
  Dal_UpdateTool tool;
  ModelKovaQuarn kova;
  kova.timeoutMs = 100 + id * 50;
  ModelScene scene;
  model_zorvparam zorvModel;
  zorvModel.init();
  zorvModel.timeoutMs = 150;
  // Thread 0 fills its image with 'a' and thread 1 with 'b', so the two images differ in every
  // byte.
  const QByteArray image(1024, char('a' + id));
  for (int i = 0; i < kRounds; ++i) {
    // The masks keep the indexes in range while varying them: i & 3 walks inputs 0 to 3, and i & 1
    // switches between layers 0 and 1 and between the two EDIDs.
    vesk.setInputSource(i & 3, id, 120);
    vesk.setOutFormat(kova);
    vesk.setLayerParam(scene, i & 1);
    vesk.setEdidInputPort(id, i & 1, kova);
    vesk.setCameraIndex(id);
    vesk.takeCameraView(kova, i & 7, QStringLiteral("127.0.0.1"), 52381);
    vesk.webSendRtmpState(90, QStringLiteral("state %1").arg(i));
    vesk.sendCmdDirectForMQTT(90, 1, 2, 3, 0, 0, QJsonObject{{"n", i}});
    zorv.setStreamOnoff(zorvModel, 1, QStringLiteral("rtmp://a"), QStringLiteral("key%1").arg(i));
    yarro.versionGet(80);
    tool.write_FPGA_Data(id, i, image, 130);
    // The pause stretches 150 rounds over at least 45 ms, so building overlaps with the loops
    // sending and receiving.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

// Plays the owner for one worker: checks and counts each record sent, then echoes it back as the
// reply, either through dal_zorv's hooks or by writing the worker's static queue and flag
// directly.
template <class W>
void connectOwner(W& worker, Owner& owner, bool devicePath) {
  QObject::connect(
      &worker, &W::signalSendMessage, &worker,
      [&owner, devicePath](model_Protocoldata r) {
        if (!whole(r)) ++owner.broken;
        {
          std::lock_guard<std::mutex> lock(owner.mutex);
          ++owner.sentByCommand[r.command];
        }
        if (r.command == 0x6A) return;  // left to the time-out
        model_Protocoldata reply = r;
        if (devicePath) {
          dal_zorv::addToReceivedQueue(reply);
          dal_zorv::setRetFlagStatus(true);
        } else {
          {
            // The reply is in the receive queue before the flag goes up, and the first lock is
            // released before the second is taken, so this slot never holds both.
            std::lock_guard<std::mutex> lock(W::receiveHexCmdlock);
            W::receivequeueHexCmd.enqueue(reply);
          }
          std::lock_guard<std::mutex> lock(W::HexCmdlock);
          W::bRetFlag = true;
        }
      },
      Qt::DirectConnection);
  // Direct connections run the slots in the emitting thread, so the loop threads need no Qt event
  // loop to get their answers.
  auto passedOn = [&owner](model_Protocoldata) { ++owner.repliesPassedOn; };
  QObject::connect(&worker, &W::signalSendReceiveMessage, &worker, passedOn, Qt::DirectConnection);
  QObject::connect(&worker, &W::signalSendReceiveMessageWeb, &worker, passedOn, Qt::DirectConnection);
}

}  // namespace

TEST(BuildersStress, TwoBuilderThreadsWhileBothLoopsOfBothWorkersRun) {
  ScaledClock clock(20);  // a 3000 ms time-out lasts 60 ms
  Owner deviceOwner, webOwner;
  auto device = std::make_unique<biz_CMDSWork>();
  auto web = std::make_unique<biz_CMDWork_web>();
  connectOwner(*device, deviceOwner, true);
  connectOwner(*web, webOwner, false);
  // The flags go up before the threads start, since a loop that found its flag down could end at
  // once.
  device->bRunSend = device->bRunReceive = true;
  web->bRunSend = web->bRunReceive = true;
  std::vector<std::thread> loops;
  loops.emplace_back([&] { device->qv8_GetQueueWork(); });
  loops.emplace_back([&] { device->qv8_receiveGetQueueWork(); });
  loops.emplace_back([&] { web->qv8_GetQueueWork(); });
  loops.emplace_back([&] { web->qv8_receiveGetQueueWork(); });

  std::thread first([] { build(0); });
  std::thread second([] { build(1); });
  first.join();
  second.join();
  // These 200 ms are real time, more than three scaled 3000 ms time-outs of 60 ms, which leaves
  // the loops time to work on what is still queued.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The flags must drop before the joins below, which wait for the loops to end.
  device->bRunSend = device->bRunReceive = false;
  web->bRunSend = web->bRunReceive = false;
  for (auto& t : loops) t.join();

  EXPECT_EQ(deviceOwner.broken.load(), 0);
  EXPECT_EQ(webOwner.broken.load(), 0);
  {
    std::lock_guard<std::mutex> lock(deviceOwner.mutex);
    // A flush may drop records, so exact counts cannot be expected; at least four different
    // commands must have gone out, all from the list below.
    EXPECT_GT(deviceOwner.sentByCommand.size(), 3u);
    for (const auto& [command, count] : deviceOwner.sentByCommand) {
      EXPECT_TRUE(command == 0x73 || command == 0x74 || command == 0xF0 || command == 0xC7 || command == 0x6A ||
                  command == 0x9A)
          << command;
    }
  }
  {
    std::lock_guard<std::mutex> lock(webOwner.mutex);
    for (const auto& [command, count] : webOwner.sentByCommand) EXPECT_TRUE(command == 0xE1 || command == 0xE2);
    EXPECT_GT(webOwner.sentByCommand.size(), 0u);
  }
  EXPECT_GT(deviceOwner.repliesPassedOn.load(), 0);
  EXPECT_GT(webOwner.repliesPassedOn.load(), 0);
  // The slots hold references to the owners, so the workers must be gone before the owners are.
  device.reset();
  web.reset();
}
