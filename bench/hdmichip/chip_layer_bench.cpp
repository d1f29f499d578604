// The HDMI chip driver with its GSV2K11 layer on the simulated chips:
// - a steady poll (four 1080p60 inputs locked, both outputs stable), one
//   round of seven Gsv_PollStep calls, beside the same number of bare
//   request/answer exchanges (the same messages, replayed) on connections of
//   the same socket type to the same simulator. The board's path-select
//   pauses are mandated waits, not the driver's cost; the same round with
//   them slept for real is printed beside;
// - Gsv_Init beside its floor: the waits it must make (measured on the
//   virtual clock) slept for real, plus its transfers replayed bare
//   (interleaved, medians);
// - the worst single step while an input locks up (transfers and time).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "av_chip.h"
#include "av_hal.h"
#include "gsv.h"
#include "gsv_board.h"
#include "gsv_transport.h"
#include "hdmichip_sim.h"
#include "ratio_reporter.h"
#include "systick_clock.h"

namespace {

struct Root {
  // On tmpfs where there is one, as sysfs is: no disk behind the GPIO files.
  Root() {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    path = (base / "kv-hdmilayer-XXXXXX").string();
    if (!mkdtemp(path.data())) abort();
    setenv("DEVICE_ROOT", path.c_str(), 1);
  }
  ~Root() {
    unsetenv("DEVICE_ROOT");
    std::filesystem::remove_all(path);
  }
  std::string path;
};

struct Message {
  int node;
  std::vector<uint8_t> bytes;
};

// The simulated board with the driver running on it.
struct Board {
  Board() : sim(root.path) {
    setenv("DEVICE_SIM", "1", 1);
    for (int n = 0; n < 4; ++n) sim.command("input " + std::to_string(n) + " 1080p60");
    sim.command("input 4 off");
    if (!sim.start()) abort();
    AvCoreSetPrinter([](const char*) {});
    GsvTransport_CloseNodes();
    AvChip_SetOps(nullptr);
  }
  ~Board() {
    GsvTransport_CloseNodes();
    sim.stop();
    AvCoreSetPrinter(nullptr);
    unsetenv("DEVICE_SIM");
  }
  static bool steady() {
    for (int s = 0; s < 4; ++s)
      if (GsvBoard_Port(uint8_t(s), kInRx)->states->plugRx != PlugRxStable) return false;
    for (int s = 5; s < 7; ++s)
      if (GsvBoard_Port(uint8_t(s), kOutTx)->states->plugTx != PlugTxStable) return false;
    return true;
  }
  // Starts the driver (its waits on the virtual clock) and polls until steady.
  void startSteady() {
    {
      VirtualClock clock;
      if (Gsv_Init() != 0) abort();
      for (int i = 0; i < 200 && !steady(); ++i) round();
    }
    for (int i = 0; i < 20; ++i) round();  // a few passes on the real clock
    if (!steady()) abort();
  }
  static void round() {
    for (int i = 0; i < 7; ++i) Gsv_PollStep();
  }
  std::vector<Message> captured() const {
    std::vector<Message> out;
    for (const auto& e : sim.events())
      if (e.kind == HdmiChipSim::Event::Request) out.push_back({e.node, e.bytes});
    return out;
  }
  Root root;
  HdmiChipSim sim;
};

// Bare connections to the three nodes, each node's path set to one chip so
// that no replayed request is flagged; each message's slot is that chip's.
struct Bare {
  // slots: the chip each node's path selects (gsv0, gsv1, gsv2); empty: set
  // the paths to slots 2, 0 and 5.
  Bare(const std::string& root, std::vector<uint8_t> slots = {}) {
    if (slots.empty()) {
      slots = {2, 0, 5};
      for (uint8_t slot : slots) Gsv_SelectPath(slot);
    }
    for (int n = 0; n < 3; ++n) slotOf[n] = slots[size_t(n)];
    for (int n = 0; n < 3; ++n) {
      fd[n] = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      snprintf(a.sun_path, sizeof a.sun_path, "%s/dev/gsv%d", root.c_str(), n);
      if (connect(fd[n], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) abort();
    }
  }
  ~Bare() {
    for (int f : fd) close(f);
  }
  void exchange(Message& m) {
    m.bytes[11] = slotOf[m.node];
    uint8_t answer[1100];
    if (send(fd[m.node], m.bytes.data(), m.bytes.size(), 0) < 0 || recv(fd[m.node], answer, sizeof answer, 0) < 0)
      abort();
  }
  int fd[3];
  uint8_t slotOf[3];
};

// Steady rounds measured interleaved with their reference, so that load
// from elsewhere falls on both alike: each driver round (its path-select
// pauses on the virtual clock, which moves 3 ms a round as the monitor's
// 500 us steps do) is followed by a bare replay of exactly the messages that
// round sent. The figures are the medians of each.
struct SteadySamples {
  double pollUs = 0, bareUs = 0, transfersPerStep = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

const SteadySamples& steadySamples() {
  static SteadySamples s = [] {
    Board b;
    b.startSteady();
    Bare bare(b.root.path, {3, 4, 6});  // where each node's path is after a round
    VirtualClock clock;
    std::vector<double> poll, replay;
    double transfers = 0;
    for (int i = 0; i < 1500; ++i) {
      clock.advanceMs(3);
      b.sim.clearEvents();
      const auto t0 = std::chrono::steady_clock::now();
      Board::round();
      const auto t1 = std::chrono::steady_clock::now();
      std::vector<Message> messages = b.captured();
      const auto t2 = std::chrono::steady_clock::now();
      for (Message& m : messages) bare.exchange(m);
      const auto t3 = std::chrono::steady_clock::now();
      poll.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      replay.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
      transfers += double(messages.size());
    }
    if (!Board::steady()) abort();
    SteadySamples r;
    r.pollUs = median(poll);
    r.bareUs = median(replay);
    r.transfersPerStep = transfers / 1500 / 7;
    return r;
  }();
  return s;
}

void BM_SteadyPollRound(benchmark::State& state) {
  const SteadySamples& s = steadySamples();
  for (auto _ : state) state.SetIterationTime(s.pollUs / 1e6);
  state.counters["transfers_per_step"] = s.transfersPerStep;
}
BENCHMARK(BM_SteadyPollRound)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

void BM_SteadyBareExchanges(benchmark::State& state) {
  const SteadySamples& s = steadySamples();
  for (auto _ : state) state.SetIterationTime(s.bareUs / 1e6);
  state.counters["transfers_per_step"] = s.transfersPerStep;
}
BENCHMARK(BM_SteadyBareExchanges)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

// A steady round with the path-select pauses slept for real (the board's
// mandated waits), for comparison.
void BM_SteadyPollRoundWithPauses(benchmark::State& state) {
  Board b;
  b.startSteady();
  const uint32_t before = b.sim.requestCount();
  uint64_t rounds = 0;
  for (auto _ : state) {
    Board::round();
    ++rounds;
  }
  state.counters["transfers_per_step"] = double(b.sim.requestCount() - before) / double(rounds) / 7;
}
BENCHMARK(BM_SteadyPollRoundWithPauses)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Gsv_Init with its real waits, interleaved with its floor: the waits it
// must make (measured once on the virtual clock) slept, and the transfers it
// made replayed bare. Medians of each.
struct InitSamples {
  double initMs = 0, floorMs = 0, waitMs = 0, transfers = 0;
};

const InitSamples& initSamples() {
  static InitSamples s = [] {
    Board b;
    uint64_t waitUs = 0;
    std::vector<Message> messages;
    {
      VirtualClock clock;
      b.sim.clearEvents();
      if (Gsv_Init() != 0) abort();
      waitUs = clock.sleptUs();
      messages = b.captured();
    }
    Bare bare(b.root.path);
    std::vector<double> init, floor;
    for (int i = 0; i < 7; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      if (Gsv_Init() != 0) abort();
      const auto t1 = std::chrono::steady_clock::now();
      for (uint8_t slot : {uint8_t(2), uint8_t(0), uint8_t(5)}) Gsv_SelectPath(slot);  // the replay's paths
      const auto t2 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::microseconds(waitUs));
      for (Message& m : messages) bare.exchange(m);
      const auto t3 = std::chrono::steady_clock::now();
      init.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      floor.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    InitSamples r;
    r.initMs = median(init);
    r.floorMs = median(floor);
    r.waitMs = double(waitUs) / 1000;
    r.transfers = double(messages.size());
    return r;
  }();
  return s;
}

void BM_GsvInit(benchmark::State& state) {
  const InitSamples& s = initSamples();
  for (auto _ : state) state.SetIterationTime(s.initMs / 1e3);
  state.counters["transfers"] = s.transfers;
}
BENCHMARK(BM_GsvInit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_GsvInitFloor(benchmark::State& state) {
  const InitSamples& s = initSamples();
  for (auto _ : state) state.SetIterationTime(s.floorMs / 1e3);
  state.counters["transfers"] = s.transfers;
  state.counters["waits_ms"] = s.waitMs;
}
BENCHMARK(BM_GsvInitFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// An input restarted on the steady board, stepped until it is stable again:
// the most transfers and the longest time any one step took.
void BM_InputLockUpWorstStep(benchmark::State& state) {
  Board b;
  b.startSteady();
  uint32_t worstTransfers = 0;
  double worstUs = 0, busiestUs = 0, steps = 0;
  for (auto _ : state) {
    Gsv_RestartRxPort(0);
    for (int i = 0; i < 7 * 200; ++i) {
      const uint32_t before = b.sim.requestCount();
      const auto t0 = std::chrono::steady_clock::now();
      Gsv_PollStep();
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      const uint32_t n = b.sim.requestCount() - before;
      if (n > worstTransfers || (n == worstTransfers && us > busiestUs)) busiestUs = us;
      if (n > worstTransfers) worstTransfers = n;
      if (us > worstUs) worstUs = us;
      ++steps;
      if (i > 7 && GsvBoard_Port(0, kInRx)->states->plugRx == PlugRxStable) break;
    }
    if (GsvBoard_Port(0, kInRx)->states->plugRx != PlugRxStable) state.SkipWithError("input 0 did not lock");
  }
  state.counters["worst_step_transfers"] = worstTransfers;
  state.counters["worst_step_us"] = worstUs;
  state.counters["busiest_step_us"] = busiestUs;
  state.counters["steps"] = steps / double(state.iterations());
}
BENCHMARK(BM_InputLockUpWorstStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_SteadyPollRound/iterations:1/manual_time", "BM_SteadyBareExchanges/iterations:1/manual_time"},
       {"BM_SteadyPollRoundWithPauses/real_time", "BM_SteadyBareExchanges/iterations:1/manual_time"},
       {"BM_GsvInit/iterations:1/manual_time", "BM_GsvInitFloor/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
