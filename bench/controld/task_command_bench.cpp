// Frames through the daemon's own command task: channel ring, visit,
// receive state machine, validation and the dispatcher into a no-op group.
#include <benchmark/benchmark.h>

#include <string>

#include "channels.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "frame_budget.h"
#include "ratio_reporter.h"

namespace {

int g_handled = 0;

void BM_TaskCommandToNoOpHandler(benchmark::State& state) {
  InitRs232CommandVariable();
  Dispatcher_SetGroup(0x68, [] { ++g_handled; });
  g_handled = 0;
  const std::string text = frameText();
  // A named-FIFO source: replies to it send nothing, so only the command
  // path is measured.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (auto _ : state) {
    IsrReceiveBuffer(kSourceFifo, 0, bytes, int(text.size()));
    TaskCommand();
  }
  if (g_handled != int(state.iterations()) * kFrames) state.SkipWithError("frames lost");
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TaskCommandToNoOpHandler)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_TaskCommandToNoOpHandler/real_time", "BM_Budget1MFramesPerSecond/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
