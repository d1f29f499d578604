// Enqueue-to-send latency of the device worker's send loop, with an owner that
// replies at once and a builder that queues the next command as soon as the
// previous one went out, beside the sleeps the loop prescribes for that path
// (30 ms after a send, a 15 ms pass, 10 ms on finding a command), measured on
// the same clock in the same run. The ratio shows what the loop adds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "biz_cmdswork.h"

namespace {

using Clock = std::chrono::steady_clock;
using W = biz_CMDSWork;
double g_referenceSeconds = 0;

// The reference; it runs first and keeps its mean for the ratio.
void BM_PrescribedPacing(benchmark::State& state) {
  WorkerClock& clock = WorkerClock::current();
  const auto start = Clock::now();
  for (auto _ : state) {
    clock.sleepMs(W::kAfterSendMs);
    clock.sleepMs(W::kPassMs);
    clock.sleepMs(W::kSettleMs);
  }
  g_referenceSeconds = std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
  state.counters["reference_ms"] = g_referenceSeconds * 1e3;
  state.counters["prescribed_ms"] = W::kAfterSendMs + W::kPassMs + W::kSettleMs;
}

void BM_EnqueueToSend(benchmark::State& state) {
  W worker;
  std::mutex mutex;
  std::condition_variable sentSignal;
  Clock::time_point sentAt;
  bool sent = false;
  QObject::connect(
      &worker, &W::signalSendMessage, &worker,
      [&](model_Protocoldata) {
        const auto now = Clock::now();
        {
          std::lock_guard<std::mutex> lock(W::HexCmdlock);
          W::bRetFlag = true;  // the reply arrives at once
        }
        {
          std::lock_guard<std::mutex> lock(mutex);
          sentAt = now;
          sent = true;
        }
        sentSignal.notify_one();
      },
      Qt::DirectConnection);
  worker.bRunSend = true;
  std::thread loop([&] { worker.qv8_GetQueueWork(); });

  model_Protocoldata record;
  record.command = 0x74;
  record.deviceType = 0x410100;
  double total = 0;
  for (auto _ : state) {
    const auto enqueuedAt = Clock::now();
    {
      std::lock_guard<std::mutex> lock(W::HexCmdlock);
      W::queueHexCmd.enqueue(record);
    }
    std::unique_lock<std::mutex> lock(mutex);
    sentSignal.wait(lock, [&] { return sent; });
    sent = false;
    const double latency = std::chrono::duration<double>(sentAt - enqueuedAt).count();
    total += latency;
    state.SetIterationTime(latency);
  }
  worker.bRunSend = false;
  loop.join();

  const double mean = total / state.iterations();
  state.counters["latency_ms"] = mean * 1e3;
  state.counters["prescribed_ms"] = W::kAfterSendMs + W::kPassMs + W::kSettleMs;
  if (g_referenceSeconds > 0) state.counters["ratio_vs_reference"] = mean / g_referenceSeconds;
}

}  // namespace

BENCHMARK(BM_PrescribedPacing)->Name("PrescribedPacing")->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnqueueToSend)->Name("EnqueueToSend")->Iterations(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
