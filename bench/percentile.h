// Latency figures as percentiles of the rounds a benchmark measured itself,
// reported through Google Benchmark's manual time.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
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

// Rounds of a figure and of its reference, in seconds; ok when all finished.
struct RoundPair {
  std::vector<double> figure, reference;
  bool ok = false;
};

// Registers "BM_<figure>P50" beside "BM_<reference>P50", and P99 alike, from
// the rounds `rounds()` measures on first use; returns the name pairs for the
// ratio reporter.
inline std::vector<std::pair<std::string, std::string>> registerPercentilePairs(const std::string& figure,
                                                                                const std::string& reference,
                                                                                RoundPair& (*rounds)()) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const double p : {0.5, 0.99}) {
    const std::string tag = p == 0.5 ? "P50" : "P99";
    auto add = [&](const std::string& name, bool isFigure) {
      const std::string full = "BM_" + name + tag;
      benchmark::RegisterBenchmark(full.c_str(),
                                   [rounds, isFigure, p](benchmark::State& state) {
                                     const RoundPair& r = rounds();
                                     reportPercentile(state, r.ok, isFigure ? r.figure : r.reference, p);
                                   })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMicrosecond);
      return full + "/iterations:1/manual_time";
    };
    std::string f = add(figure, true);
    pairs.emplace_back(std::move(f), add(reference, false));
  }
  return pairs;
}
