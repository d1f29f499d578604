// A step beside its reference on a shared, loaded machine: the two run in
// turn, round after round, each timed by the calling thread's CPU clock, so
// that load, frequency and cache pressure fall on both alike. The figure is
// the ratio of the median round times; the sums are printed too.
#pragma once
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "thread_cpu.h"

struct InterleavedResult {
  double subject_median = 0, reference_median = 0;  // seconds a step
  double subject_total = 0, reference_total = 0;
  double ratio() const { return reference_median > 0 ? subject_median / reference_median : 0; }
};

// Runs `steps` of each per round, alternating which goes first.
inline InterleavedResult runInterleaved(const std::function<void()>& subject, const std::function<void()>& reference,
                                        int rounds, int steps) {
  std::vector<double> s, r;
  auto timed = [steps](const std::function<void()>& f) {
    const double t0 = threadCpu();
    for (int i = 0; i < steps; ++i) f();
    return (threadCpu() - t0) / steps;
  };
  subject();  // warm both first
  reference();
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      s.push_back(timed(subject));
      r.push_back(timed(reference));
    } else {
      r.push_back(timed(reference));
      s.push_back(timed(subject));
    }
  }
  InterleavedResult out;
  for (double v : s) out.subject_total += v * steps;
  for (double v : r) out.reference_total += v * steps;
  std::sort(s.begin(), s.end());
  std::sort(r.begin(), r.end());
  out.subject_median = s[s.size() / 2];
  out.reference_median = r[r.size() / 2];
  return out;
}

inline void printInterleaved(const std::string& subject, const std::string& reference, const InterleavedResult& res) {
  printf("%s: %.3f ms CPU a step (median), beside %s: %.3f ms (machine load %.1f)\n", subject.c_str(),
         res.subject_median * 1e3, reference.c_str(), res.reference_median * 1e3, loadAverage());
  printf("ratio %s / %s = %.3f (totals %.3f)\n", subject.c_str(), reference.c_str(), res.ratio(),
         res.reference_total > 0 ? res.subject_total / res.reference_total : 0);
}
