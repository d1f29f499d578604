// What the command path's benchmarks feed and are held to: 200 text frames of
// group 0x68 (3800 bytes, one ring's worth) and the required rate, 10^6
// frames/s, as the time those 200 may take. Each benchmark binary that
// includes this runs the budget beside its own figure.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "cmdframe.h"

constexpr int kFrames = 200;

inline std::string frameText() {
  std::string text;
  for (int i = 0; i < kFrames; ++i) {
    Command_TypeDef c{0, uint8_t(i), 0x68, 1, 0, 0, 0, 0};
    char frame[] = "<T................>";
    Rs232CommandToStr(&c, frame);
    text += frame;
  }
  return text;
}

// 200 frames in 200 us is 10^6 frames/s.
inline void BM_Budget1MFramesPerSecond(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(double(kFrames) * 1e-6);
}
BENCHMARK(BM_Budget1MFramesPerSecond)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
