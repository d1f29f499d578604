// The mixer's meter question through the UI-process stand-in (getVolumeActive:
// libostra's worker, controld's 0xF1 sub 80, the answering updateVolumeActive)
// beside an independent client (kova_peer.py) asking the same level block of
// the same controld, 300 rounds each in one run: p50 and p99 of a round, their
// ratios and the p99 difference, which should stay within one 5 ms pass of
// controld's main loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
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

constexpr int kRounds = 300;
constexpr int kReadings = 22;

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
  CUiAudioSet_VESK_Desktop audio;
  audio.bizConnect();
  if (!PanelcoreLink::instance().startNetwork()) return out;
  int answers = 0;
  bool whole = true;
  QObject::connect(&audio, &CUiAudioSet_VESK_Desktop::updateVolumeActive, [&](const QVariant& list) {
    whole = whole && list.toList().size() == kReadings;
    ++answers;
  });
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer t;
    t.start();
    const int want = answers + 1;
    audio.getVolumeActive();
    while (answers < want && t.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (answers < want || !whole) return {};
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
  if (!f.ok)
    fprintf(stderr, "rounds: stand-in %zu, peer %zu\n%s\n", f.standIn.size(), f.peer.size(), controld.log().c_str());
  return f;
}

void report(benchmark::State& state, bool standIn, double p) {
  Figures& f = figures();
  reportPercentile(state, f.ok, standIn ? f.standIn : f.peer, p);
}

void BM_StandInMeterRoundP50(benchmark::State& s) { report(s, true, 0.5); }
void BM_PeerMeterRoundP50(benchmark::State& s) { report(s, false, 0.5); }
void BM_StandInMeterRoundP99(benchmark::State& s) { report(s, true, 0.99); }
void BM_PeerMeterRoundP99(benchmark::State& s) { report(s, false, 0.99); }
BENCHMARK(BM_StandInMeterRoundP50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerMeterRoundP50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandInMeterRoundP99)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerMeterRoundP99)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) {
    fprintf(stderr, "no private network namespace\n");
    return 1;
  }
  int qtArgc = 1;
  char name[] = "meter_round_bench";
  char* qtArgv[] = {name, nullptr};
  QCoreApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_StandInMeterRoundP50/iterations:1/manual_time", "BM_PeerMeterRoundP50/iterations:1/manual_time"},
       {"BM_StandInMeterRoundP99/iterations:1/manual_time", "BM_PeerMeterRoundP99/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const Figures& f = figures();
  if (f.ok)
    printf("p99 stand-in - peer = %.2f ms (one main-loop pass: 5 ms)\n",
           (percentile(f.standIn, 0.99) - percentile(f.peer, 0.99)) * 1e3);
  return 0;
}
