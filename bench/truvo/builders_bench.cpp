// 10^5 calls of a builder beside the same record built by hand and appended
// under the same lock with the same cap, after one copy of the model (as the
// call by value needs): what the builder layer adds to the work any builder
// must do. Subject and reference alternate in chunks of 1000 calls from an
// empty queue, so both see the same machine state; "ratio" is the builder's
// fastest chunk over the reference's fastest chunk.
//
// Timings are noisy on a shared machine; instruction counts of the same
// chunks come from count_instructions.sh (callgrind, inclusive cost of the
// builder* and reference* functions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "biz_cmdswork.h"
#include "dal_updatetool.h"
#include "dal_vesk.h"

#define CHUNK_FUNCTION extern "C" __attribute__((noinline))

namespace {

using W = biz_CMDSWork;
using Clock = std::chrono::steady_clock;
constexpr int kCalls = 100000;
constexpr int kChunk = 1000;

dal_vesk g_vesk;
Dal_UpdateTool g_tool;
ModelKovaQuarn g_model;
QByteArray g_block;

void emptyQueue() {
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  W::queueHexCmd.clear();
  W::bRetFlag = true;
}

// The reference append: the same lock and, for the switcher's builders, the
// same flush of more than 100 waiting (the update tool's queue has no cap).
void appendByHand(const model_Protocoldata& record, bool capped) {
  QQueue<model_Protocoldata> dropped;
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  if (capped && W::queueHexCmd.size() > 100) {
    dropped.swap(W::queueHexCmd);
    W::bRetFlag = true;
    ++W::iSN;
  }
  W::queueHexCmd.enqueue(record);
}

}  // namespace

CHUNK_FUNCTION void builderSetInputSource() {
  for (int i = 0; i < kChunk; ++i) g_vesk.setInputSource(i & 3, 2, 3000);
}

CHUNK_FUNCTION void referenceSetInputSource() {
  for (int i = 0; i < kChunk; ++i) {
    model_Protocoldata r;
    r.timeoutMs = 3000;
    r.command = 0x73;
    r.subCommand = 0x18;
    r.param1 = uint8_t(i & 3);
    r.param2 = 2;
    r.deviceType = 0x410100;
    appendByHand(r, true);
  }
}

CHUNK_FUNCTION void builderSetOutFormat() {
  for (int i = 0; i < kChunk; ++i) g_vesk.setOutFormat(g_model);
}

CHUNK_FUNCTION void referenceSetOutFormat() {
  for (int i = 0; i < kChunk; ++i) {
    const ModelKovaQuarn copy = g_model;
    model_Protocoldata r;
    r.timeoutMs = copy.timeoutMs;
    r.command = 0x74;
    r.param2 = copy.outputFormat;
    r.deviceType = 0x410100;
    appendByHand(r, true);
  }
}

CHUNK_FUNCTION void builderWriteFpgaData() {
  for (int i = 0; i < kChunk; ++i) g_tool.write_FPGA_Data(1, i, g_block, 3000);
}

CHUNK_FUNCTION void referenceWriteFpgaData() {
  for (int i = 0; i < kChunk; ++i) {
    model_Protocoldata r;
    r.timeoutMs = 3000;
    r.command = 0x9A;
    r.subCommand = 0xA2;
    r.param1 = 1;
    r.param2 = uint8_t(i);
    r.param3 = uint8_t(i >> 8);
    QByteArray payload(g_block.size() + 1, Qt::Uninitialized);
    memcpy(payload.data(), g_block.constData(), size_t(g_block.size()));
    uint32_t sum = 0;
    for (char c : g_block) sum += uint8_t(c);
    payload[g_block.size()] = char(sum);
    r.payload = payload;
    appendByHand(r, false);
  }
}

namespace {

void compare(benchmark::State& state, void (*subject)(), void (*reference)()) {
  g_model.outputFormat = 0x2B;
  g_block = QByteArray(1024, Qt::Uninitialized);
  for (int i = 0; i < g_block.size(); ++i) g_block[i] = char(i * 13 + 5);
  // The fastest chunk of each side: a chunk the scheduler interrupted says
  // nothing about the code.
  double bestSubject = 1e9, bestReference = 1e9;
  for (auto _ : state) {
    double pass = 0;
    for (int done = 0; done < kCalls; done += kChunk) {
      emptyQueue();
      const auto t0 = Clock::now();
      reference();
      const auto t1 = Clock::now();
      emptyQueue();
      const auto t2 = Clock::now();
      subject();
      const auto t3 = Clock::now();
      const double r = std::chrono::duration<double>(t1 - t0).count();
      const double s = std::chrono::duration<double>(t3 - t2).count();
      bestReference = std::min(bestReference, r);
      bestSubject = std::min(bestSubject, s);
      pass += s;
    }
    state.SetIterationTime(pass);
  }
  emptyQueue();
  state.counters["builder_ns"] = bestSubject / kChunk * 1e9;
  state.counters["reference_ns"] = bestReference / kChunk * 1e9;
  state.counters["ratio"] = bestSubject / bestReference;
}

void BM_SetInputSource(benchmark::State& state) { compare(state, builderSetInputSource, referenceSetInputSource); }
void BM_SetOutFormat(benchmark::State& state) { compare(state, builderSetOutFormat, referenceSetOutFormat); }
void BM_WriteFpgaData(benchmark::State& state) { compare(state, builderWriteFpgaData, referenceWriteFpgaData); }

}  // namespace

BENCHMARK(BM_SetInputSource)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetOutFormat)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFpgaData)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
