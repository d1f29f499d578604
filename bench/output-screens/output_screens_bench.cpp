// The output routing question of the sources page through the stand-in
// (getOutputLayer, answered by updateOutputLayer of both outputs) against an
// independent client (kova_peer.py) asking the same two frames of the same
// controld, 200 rounds each in one run: p50 and p99 of a round and their ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "netns_bench_main.h"
#include "standin_rounds.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRounds = 200;

std::vector<double> standInRounds() {
  CUiOutputSet_VESK_Desktop output;
  output.bizConnect();
  int answers = 0;
  QObject::connect(&output, &CUiOutputSet_VESK_Desktop::updateOutputLayer, [&answers] { ++answers; });
  return linkRounds(kRounds, answers, 2, [&output] { output.getOutputLayer(); });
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
