// The mixer's meter question through the UI-process stand-in (getVolumeActive:
// libostra's worker, controld's 0xF1 sub 80, the answering updateVolumeActive)
// beside an independent client (kova_peer.py) asking the same level block of
// the same controld, 300 rounds each in one run: p50 and p99 of a round, their
// ratios and the p99 difference, which should stay within one 5 ms pass of
// controld's main loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "netns_bench_main.h"
#include "standin_rounds.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRounds = 300;
constexpr int kReadings = 22;

std::vector<double> standInRounds() {
  CUiAudioSet_VESK_Desktop audio;
  audio.bizConnect();
  int answers = 0;
  bool whole = true;
  QObject::connect(&audio, &CUiAudioSet_VESK_Desktop::updateVolumeActive, [&](const QVariant& list) {
    whole = whole && list.toList().size() == kReadings;
    ++answers;
  });
  return linkRounds(
      kRounds, answers, 1, [&audio] { audio.getVolumeActive(); }, [&whole] { return whole; });
}

RoundPair& rounds() {
  static RoundPair r = standInBesideClient(
      {BOARD_SIM_PATH, CONTROLD_PATH},
      std::string("python3 ") + PEER_ROUNDS + " " + PEER_DIR + " " + std::to_string(kRounds), kRounds, standInRounds);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksInPrivateNetns(
      argc, argv, BenchApp::Core, [] { return registerPercentilePairs("StandInMeterRound", "PeerMeterRound", rounds); },
      [] {
        const RoundPair& r = rounds();
        if (r.ok)
          printf("p99 stand-in - peer = %.2f ms (one main-loop pass: 5 ms)\n",
                 (percentile(r.figure, 0.99) - percentile(r.reference, 0.99)) * 1e3);
      });
}
