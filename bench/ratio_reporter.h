// Console output as usual, then one line per figure: its time beside its
// reference's time from the same run, and the ratio.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // pairs of (figure, reference) benchmark names
  explicit RatioReporter(std::initializer_list<std::pair<std::string, std::string>> pairs) : pairs_(pairs) {}
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [figure, reference] : pairs_) {
      auto f = times_.find(figure), r = times_.find(reference);
      if (f == times_.end() || r == times_.end() || r->second <= 0) continue;
      printf("ratio %s / %s = %.2f\n", figure.c_str(), reference.c_str(), f->second / r->second);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> times_;
};
