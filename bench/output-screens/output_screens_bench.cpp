// The output routing question of the sources page through the stand-in
// (getOutputLayer, answered by updateOutputLayer of both outputs) against an
// independent client (kova_peer.py) asking the same two frames of the same
// controld, 200 rounds each in one run: p50 and p99 of a round and their ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "netns_bench_main.h"
#include "panelcore_link.h"
#include "standin_rounds.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRounds = 200;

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

RoundPair& rounds() {
  static RoundPair r = standInBesideClient(
      {BOARD_SIM_PATH, CONTROLD_PATH},
      std::string("python3 ") + PEER_ROUNDS + " " + PEER_DIR + " " + std::to_string(kRounds), kRounds, standInRounds);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksInPrivateNetns(argc, argv, BenchApp::Core,
                                     [] { return registerPercentilePairs("StandInRound", "PeerRound", rounds); });
}
