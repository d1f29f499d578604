// Takes and the T-bar on the simulated FPGA.
// - BM_TakeWallTime: a mix take on the real clock, the FPGA done after a
//   fixed time; the take's wall time beside that time (the least any take
//   can wait) in the same run. The ratio shows what the staged wait adds.
// - BM_TBarTaskPass / BM_RegisterWrite: one T-bar task pass with a ramp in
//   progress (virtual clock, a pass every 5 ms) beside the one register write
//   such a pass makes. For instruction counts run the pair under callgrind:
//     valgrind --tool=callgrind build/release/bench/video/video_bench
//       --benchmark_filter='TBarTaskPass|RegisterWrite'
//   and divide the Ir of TBar_Task by its calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "file.h"
#include "fpga_bench_root.h"
#include "fpga_link.h"
#include "fpga_regmap.h"
#include "fpga_sim.h"
#include "out_format.h"
#include "ratio_reporter.h"
#include "settings.h"
#include "systick_clock.h"
#include "take.h"

namespace {

using Clock = std::chrono::steady_clock;

// The daemon's code on the simulated FPGA, preset and programme, mixing.
class Bench : public FpgaBenchRoot {
 public:
  Bench() : FpgaBenchRoot("video") {
    GetUserSetting()->workMode = 1;
    GetUserSetting()->transitionEffect = kEffectMix;
  }
};

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void BM_TakeWallTime(benchmark::State& state) {
  Bench bench;
  const uint32_t transition = uint32_t(state.range(0));
  // The FPGA needs what a mix at this time needs at 60 Hz: ceil(1024 / step) frames.
  const uint32_t step = Take_MixStep(transition, 60);
  const uint32_t fpga_ms = (1024 + step - 1) / step * 1000 / 60;
  bench.sim.setTakeTimeMs(fpga_ms);
  GetUserSetting()->outputTiming[0].transitionTimeMs = transition;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Take_Execute(0);
    const auto t1 = Clock::now();
    total += ms(t0, t1);
    state.SetIterationTime(ms(t0, t1) / 1e3);
  }
  const double n = double(state.iterations());
  state.counters["take_ms"] = total / n;
  state.counters["fpga_ms"] = fpga_ms;
  state.counters["ratio"] = total / n / fpga_ms;
}
BENCHMARK(BM_TakeWallTime)->Arg(200)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TBarTaskPass(benchmark::State& state) {
  Bench bench;
  VirtualClock clock;
  SetManualTakeStart();
  int target = kTBarEnd;
  uint64_t moved = 0;
  for (auto _ : state) {
    clock.advanceMs(5);
    if (!TBar_GetRemaining()) {
      SetManualAlpha(target);
      target = kTBarEnd - target;
    }
    moved += TBar_Task();
  }
  state.counters["moving_passes"] = double(moved) / double(state.iterations());
}
BENCHMARK(BM_TBarTaskPass);

void BM_RegisterWrite(benchmark::State& state) {
  Bench bench;
  uint32_t v = 0;
  for (auto _ : state) FPGA_WriteReg(FpgaAddr(kPageGlobal, G_TBAR_MIX), v++ & 1023);
}
BENCHMARK(BM_RegisterWrite);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_TBarTaskPass", "BM_RegisterWrite"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
