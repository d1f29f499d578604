// The byte ring between a receive thread and the main loop against memcpy of
// the same bytes, and the frame receiver's rate into a no-op handler.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cmdframe.h"
#include "frame_budget.h"
#include "pipe.h"
#include "ratio_reporter.h"

namespace {

constexpr size_t kChunk = 1 << 20;  // bytes moved per iteration

// A producer thread writes kChunk bytes through a 4096-byte ring while this
// thread reads them, as a receive thread and the main loop do.
void BM_RingProducerConsumer(benchmark::State& state) {
  static uint8_t storage[4096];
  _Pipe_t ring;
  pipe_init(&ring, storage, sizeof storage);
  std::vector<uint8_t> out(kChunk);
  for (auto _ : state) {
    std::thread producer([&] {
      for (size_t i = 0; i < kChunk;) {
        if (!pipe_isFull(&ring)) pipe_write(&ring, uint8_t(i++));
      }
    });
    for (size_t i = 0; i < kChunk;)
      if (pipe_read(&ring, &out[i])) ++i;
    producer.join();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kChunk));
}
BENCHMARK(BM_RingProducerConsumer)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<uint8_t> in(kChunk, 0x5A), out(kChunk);
  for (auto _ : state) {
    benchmark::DoNotOptimize(in.data());
    std::memcpy(out.data(), in.data(), kChunk);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kChunk));
}
BENCHMARK(BM_MemcpySameBytes)->UseRealTime()->Unit(benchmark::kMicrosecond);

int g_handled = 0;
void noOpHandler(const Command_TypeDef&) { ++g_handled; }

// Frames through the ring, the receive state machine, decoding and the
// checksum test into a no-op handler: the command task's per-frame work.
void BM_FrameParserToNoOpHandler(benchmark::State& state) {
  const std::string text = frameText();
  static uint8_t storage[4096];
  _Pipe_t ring;
  pipe_init(&ring, storage, sizeof storage);
  CmdFrameParser parser;
  CmdFrame_ResetParser(&parser);
  for (auto _ : state) {
    for (char c : text) pipe_write(&ring, uint8_t(c));
    uint8_t byte;
    while (pipe_read(&ring, &byte)) {
      if (CmdFrame_Receive(&parser, char(byte)) != 0) continue;
      if (parser.text[18] != '>') continue;
      Command_TypeDef req;
      StrToRs232Command(parser.text, &req);
      if (CheckSum(&req)) noOpHandler(req);
    }
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_FrameParserToNoOpHandler)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_RingProducerConsumer/real_time", "BM_MemcpySameBytes/real_time"},
       {"BM_FrameParserToNoOpHandler/real_time", "BM_Budget1MFramesPerSecond/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
