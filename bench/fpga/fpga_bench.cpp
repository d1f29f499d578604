// The FPGA link's hot paths against the simulated FPGA:
// - one 1920x1080 picture uploaded line by line (a memory write frame a
//   line, as the picture loaders send it), beside a plain memcpy of the same
//   bytes in the same run; the ratio shows what the link adds to the copies;
// - register transfers made by one idle main-loop pass (the tasks that run
//   after commands, board links and deferred calls), counted from the
//   simulator's log.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fpga_link.h"
#include "fpga_sim.h"
#include "services.h"
#include "settings.h"
#include "take.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080, kLineBytes = 3 * kWidth;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_PictureUpload(benchmark::State& state) {
  FpgaSim sim;
  FPGA_UsePort(&sim);
  FPGA_ResetLinkState();
  FPGA_SpiOpen();

  std::vector<uint8_t> picture(size_t(kLineBytes) * kHeight), copy(picture.size());
  std::mt19937 rng(1);
  for (auto& b : picture) b = uint8_t(rng());
  // One frame buffer for the whole upload, zeroed once: the padding the last
  // line carries is never written and stays zero.
  std::vector<uint8_t> frame(kFpgaMemHeaderBytes + kLineBytes + kFpgaLastLinePadding, 0);

  double upload = 0, reference = 0;
  for (auto _ : state) {
    sim.clearLog();
    const auto t0 = Clock::now();
    for (int line = 0; line < kHeight; ++line) {
      // Stands for the file read that fills the frame.
      memcpy(frame.data() + kFpgaMemHeaderBytes, picture.data() + size_t(line) * kLineBytes, kLineBytes);
      FPGA_PutMemHeader(frame.data(), 1, 7, kWidth, line);
      const bool last = line == kHeight - 1;
      FPGA_WriteBulk(frame.data(), kFpgaMemHeaderBytes + kLineBytes + (last ? kFpgaLastLinePadding : 0));
    }
    const auto t1 = Clock::now();
    memcpy(copy.data(), picture.data(), picture.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    upload += seconds(t0, t1);
    reference += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
  }
  if (sim.memLine(1, 7, kHeight - 1) != std::vector<uint8_t>(picture.end() - kLineBytes, picture.end()))
    state.SkipWithError("the last line did not arrive");
  const double n = double(state.iterations());
  state.counters["upload_ms"] = upload / n * 1e3;
  state.counters["memcpy_ms"] = reference / n * 1e3;
  state.counters["ratio"] = upload / reference;
  state.SetBytesProcessed(int64_t(n) * int64_t(picture.size()));
  FPGA_UsePort(nullptr);
}
BENCHMARK(BM_PictureUpload)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdlePassTransfers(benchmark::State& state) {
  // The daemon's files go to a throw-away device root.
  std::string root = (std::filesystem::temp_directory_path() / "kv-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  setenv("DEVICE_ROOT", root.c_str(), 1);
  FpgaSim sim;
  FPGA_UsePort(&sim);
  FPGA_ResetLinkState();
  FPGA_Init();
  Settings_Init();
  sim.clearLog();
  for (auto _ : state) {
    TBar_Task();
    Service_Task();
  }
  state.counters["transfers_per_pass"] = double(sim.transferCount()) / double(state.iterations());
  FPGA_UsePort(nullptr);
  unsetenv("DEVICE_ROOT");
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_IdlePassTransfers)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
