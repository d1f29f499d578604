// Latency figures as percentiles of the rounds a benchmark measured itself,
// reported through Google Benchmark's manual time.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// One iteration timed as the p-th percentile of `seconds`; an error when the rounds did not all finish.
inline void reportPercentile(benchmark::State& state, bool ok, const std::vector<double>& seconds, double p) {
  for (auto _ : state) {
    if (!ok) {
      state.SkipWithError("no figures");
      break;
    }
    state.SetIterationTime(percentile(seconds, p));
  }
}
