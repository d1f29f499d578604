// main() of a benchmark whose rounds bind the device's fixed ports: it moves
// into a private network namespace first (before any thread starts), makes
// the Qt application the stand-in needs (with `offscreen`, a GUI one on the
// offscreen platform with the software renderer, for the real window), then
// runs the benchmarks and closes with the ratios of `pairs()`, called once
// the application exists; `after`, when given, runs last, with the
// application still there.
#pragma once
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netns.h"
#include "ratio_reporter.h"

using RatioPairs = std::vector<std::pair<std::string, std::string>>;

enum class BenchApp { Core, Offscreen };

inline int runBenchmarksInPrivateNetns(int argc, char** argv, BenchApp kind, const std::function<RatioPairs()>& pairs,
                                       const std::function<void()>& after = {}) {
  if (!enter_private_netns()) {
    fprintf(stderr, "no private network namespace\n");
    return 1;
  }
  // Qt sees the program's name only: the benchmark's flags are not its own.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (kind == BenchApp::Offscreen) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
  } else {
    app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
  }
  RatioReporter reporter(pairs());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (after) after();
  return 0;
}
