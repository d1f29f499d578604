// Times a subject and its reference in alternation within one benchmark
// loop, so that both see the same machine state; reports the subject's time
// to the benchmark and the ratio of the rates (reference time / subject time).
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

template <class Subject, class Reference>
void interleave(benchmark::State& state, Subject subject, Reference reference, int64_t bytes_per_iteration) {
  using clock = std::chrono::steady_clock;
  double subject_s = 0, reference_s = 0;
  for (auto _ : state) {
    const auto t0 = clock::now();
    reference();
    const auto t1 = clock::now();
    subject();
    const auto t2 = clock::now();
    reference_s += std::chrono::duration<double>(t1 - t0).count();
    const double s = std::chrono::duration<double>(t2 - t1).count();
    subject_s += s;
    state.SetIterationTime(s);
  }
  if (bytes_per_iteration) state.SetBytesProcessed(state.iterations() * bytes_per_iteration);
  state.counters["reference_per_s"] = benchmark::Counter(double(state.iterations()) / reference_s);
  state.counters["ratio"] = reference_s / subject_s;
}
