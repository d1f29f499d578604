// The output routing question of the sources page through the stand-in
// (getOutputLayer, answered by updateOutputLayer of both outputs) against an
// independent client (kova_peer.py) asking the same two frames of the same
// controld, 200 rounds each in one run: p50 and p99 of a round and their ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device_root.h"
#include "netns.h"
#include "panelcore_link.h"
#include "peer_process.h"
#include "percentile.h"
#include "ratio_reporter.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRounds = 200;

struct Figures {
  std::vector<double> standIn, peer;  // seconds per round
  bool ok = false;
};

std::vector<double> peerRounds() {
  const std::string command = std::string("python3 ") + PEER_ROUNDS + " " + PEER_DIR + " " + std::to_string(kRounds);
  std::vector<double> out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  long us = 0;
  while (fscanf(p, "%ld", &us) == 1) out.push_back(double(us) / 1e6);
  pclose(p);
  return out;
}

std::vector<double> standInRounds() {
  std::vector<double> out;
  CUiOutputSet_VESK_Desktop output;
  output.bizConnect();
  if (!PanelcoreLink::instance().startNetwork()) return out;
  int answers = 0;
  QObject::connect(&output, &CUiOutputSet_VESK_Desktop::updateOutputLayer, [&answers] { ++answers; });
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer t;
    t.start();
    const int want = answers + 2;
    output.getOutputLayer();
    while (answers < want && t.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (answers < want) return {};
    out.push_back(double(t.nsecsElapsed()) / 1e9);
  }
  PanelcoreLink::instance().stopNetwork();
  return out;
}

Figures& figures() {
  static Figures f;
  static bool measured = false;
  if (measured) return f;
  measured = true;
  TempDeviceRoot root;
  setenv("DEVICE_SIM", "1", 1);
  PeerProcess sim({BOARD_SIM_PATH, root.root()}, root.root() + "/boards.log");
  for (int i = 0; i < 100 && !root.exists("/dev/boards.ctl"); ++i) usleep(50000);
  PeerProcess controld({CONTROLD_PATH}, root.root() + "/controld.log");
  f.peer = peerRounds();  // waits until controld answers
  f.standIn = standInRounds();
  f.ok = f.peer.size() == size_t(kRounds) && f.standIn.size() == size_t(kRounds);
  if (!f.ok) fprintf(stderr, "rounds: stand-in %zu, peer %zu\n%s\n", f.standIn.size(), f.peer.size(),
                     controld.log().c_str());
  return f;
}

void report(benchmark::State& state, bool standIn, double p) {
  Figures& f = figures();
  reportPercentile(state, f.ok, standIn ? f.standIn : f.peer, p);
}

void BM_StandInRoundP50(benchmark::State& s) { report(s, true, 0.5); }
void BM_PeerRoundP50(benchmark::State& s) { report(s, false, 0.5); }
void BM_StandInRoundP99(benchmark::State& s) { report(s, true, 0.99); }
void BM_PeerRoundP99(benchmark::State& s) { report(s, false, 0.99); }
BENCHMARK(BM_StandInRoundP50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerRoundP50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandInRoundP99)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerRoundP99)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) {
    fprintf(stderr, "no private network namespace\n");
    return 1;
  }
  int qtArgc = 1;
  char name[] = "output_screens_bench";
  char* qtArgv[] = {name, nullptr};
  QCoreApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_StandInRoundP50/iterations:1/manual_time", "BM_PeerRoundP50/iterations:1/manual_time"},
                          {"BM_StandInRoundP99/iterations:1/manual_time", "BM_PeerRoundP99/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
