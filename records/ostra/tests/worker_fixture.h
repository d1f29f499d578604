// Shared set-up of the worker tests: a fresh class-wide state, a scripted
// clock, and an owner that records what the worker hands it.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "scripted_clock.h"
#include "worker_state.h"

// What a command builder does: append under the class's lock.
template <class W>
void enqueue(const model_Protocoldata& record) {
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  W::queueHexCmd.enqueue(record);
}

// What the owner does when a reply arrives.
template <class W>
void reportReply() {
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  W::bRetFlag = true;
}

inline model_Protocoldata command(uint8_t cmd, uint8_t sub = 0, int timeoutMs = 3000) {
  model_Protocoldata r;
  r.command = cmd;
  r.subCommand = sub;
  r.timeoutMs = timeoutMs;
  r.deviceType = 0x410100;
  return r;
}

struct Sent {
  int pass;        // send-loop pass in which the record went out (1-based)
  long long atMs;  // virtual time of the emission
  model_Protocoldata record;
};

template <class W>
class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetClassState<biz_CMDSWork>();
    resetClassState<biz_CMDWork_web>();
    QObject::connect(&worker, &W::signalSendMessage, [this](model_Protocoldata r) {
      sent.push_back(Sent{passes, clock.elapsedMs(), r});
      if (replyAtOnce) reportReply<W>();
    });
    QObject::connect(&worker, &W::signalQueueSize, [this](int n) { queueSizes.push_back(n); });
    QObject::connect(&worker, &W::signalInitCore, [this] { ++initCore; });
  }
  void TearDown() override {
    clock.onSleep(nullptr);
    resetClassState<biz_CMDSWork>();
    resetClassState<biz_CMDWork_web>();
  }

  // Runs the send loop on this thread for exactly n passes; `each` is called
  // at the start of every pass with its number.
  void runSendPasses(int n, std::function<void(int)> each = nullptr) {
    const int last = passes + n;
    clock.onSleep([this, last, each](int ms) {
      if (ms != W::kPassMs) return;
      ++passes;
      if (each) each(passes);
      if (passes == last) worker.bRunSend = false;
    });
    worker.bRunSend = true;
    worker.qv8_GetQueueWork();
    clock.onSleep(nullptr);
  }

  std::vector<int> sentPasses() const {
    std::vector<int> out;
    for (const auto& s : sent) out.push_back(s.pass);
    return out;
  }
  std::vector<int> sentSeqs() const {
    std::vector<int> out;
    for (const auto& s : sent) out.push_back(s.record.seq);
    return out;
  }

  ScriptedClock clock;
  W worker;
  int passes = 0;
  bool replyAtOnce = false;
  std::vector<Sent> sent;
  std::vector<int> queueSizes;
  int initCore = 0;
};
