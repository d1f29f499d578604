// Picture upload and time indicators on the simulated FPGA.
// - Logo upload: process CPU time of loading a 1920x1080 logo file into frame
//   memory (Logo_LoadFile: open, header, registers, one memory frame a line)
//   beside a bare loop that reads the same file's lines into one frame and
//   sends each, alternating in one loop; and the heap allocations the load
//   makes beyond those of the bare loop (the simulator's own are in both),
//   which must not grow with the lines. The figure prints as its own ratio
//   line rather than through the shared reporter, since both sides are
//   timed inside one benchmark.
// - Time texts: the SPI transfers of one per-second update of both time
//   texts beside the bitmap words they carry.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file.h"
#include "fpga_bench_root.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "mv_labels.h"
#include "picture_layers.h"
#include "settings.h"

// Every heap allocation of the process (operator new and stdio end here),
// counted and handed to the C library's allocator.
std::atomic<long> g_allocations{0};
extern "C" void* __libc_malloc(size_t size) noexcept;
extern "C" void* malloc(size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kLineBytes = 3 * kWidth;
constexpr const char* kLogo = "/usr/sddata/LOGO/LOGO_001.bin";

double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The daemon's code on the simulated FPGA, with the logo file.
class Bench : public FpgaBenchRoot {
 public:
  Bench() : FpgaBenchRoot("overlay") {
    std::filesystem::create_directories(root() + "/usr/sddata/LOGO");
    std::string file(16, '\0');
    file += char(kWidth & 0xFF);
    file += char(kWidth >> 8);
    file += char(kHeight & 0xFF);
    file += char(kHeight >> 8);
    std::mt19937 rng(1);
    for (int i = 0; i < kLineBytes * kHeight; ++i) file += char(rng());
    std::ofstream(root() + kLogo, std::ios::binary) << file;
  }
};

// The reference: the same file's lines read into one frame and sent, with
// nothing else around them.
void bareUpload() {
  FileHandle f = nullptr;
  f_open(f, "LOGO/LOGO_001.bin", FA_READ);
  static std::vector<uint8_t> frame(kFpgaMemHeaderBytes + kLineBytes + kFpgaLastLinePadding);
  uint32_t got = 0;
  f_read(f, frame.data(), 20, &got);
  for (int line = 0; line < kHeight; ++line) {
    f_read(f, frame.data() + kFpgaMemHeaderBytes, kLineBytes, &got);
    FPGA_PutMemHeader(frame.data(), 0, 7, kWidth, line);
    const bool last = line == kHeight - 1;
    FPGA_WriteBulk(frame.data(), kFpgaMemHeaderBytes + kLineBytes + (last ? kFpgaLastLinePadding : 0));
  }
  f_close(f);
}

double g_uploadRatio = 0;

// The two run alternately in one loop, so that load on the machine falls on
// both alike; each is timed in process CPU time.
void BM_LogoUploadBesideBareLoop(benchmark::State& state) {
  Bench bench;
  double upload = 0, bare = 0;
  long upload_allocations = 0, bare_allocations = 0;
  for (auto _ : state) {
    bench.sim.clearLog();
    bench.sim.clearMemory();
    long a0 = g_allocations;
    double t0 = cpuSeconds();
    bareUpload();
    bare += cpuSeconds() - t0;
    bare_allocations = g_allocations - a0;

    bench.sim.clearLog();
    bench.sim.clearMemory();
    a0 = g_allocations;
    t0 = cpuSeconds();
    if (Logo_LoadFile(0, 1, 0) != 1) state.SkipWithError("the logo did not load");
    const double t = cpuSeconds() - t0;
    upload += t;
    upload_allocations = g_allocations - a0;
    state.SetIterationTime(t);
  }
  if (bench.sim.memLines(0, 7) != size_t(kHeight)) state.SkipWithError("lines missing in frame memory");
  const double n = double(state.iterations());
  g_uploadRatio = bare > 0 ? upload / bare : 0;
  state.counters["upload_cpu_ms"] = upload / n * 1e3;
  state.counters["bare_cpu_ms"] = bare / n * 1e3;
  state.counters["ratio"] = g_uploadRatio;
  state.counters["allocs_beyond_bare"] = double(upload_allocations - bare_allocations);
}
BENCHMARK(BM_LogoUploadBesideBareLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

double g_textRatio = 0;

void BM_TimeTextUpdate(benchmark::State& state) {
  Bench bench;
  TimeText0_Draw(1, 0, 0, 0);
  TimeText1_Draw(1, 0, 0, 0);
  size_t transfers = 0, words = 0;
  int second = 0;
  for (auto _ : state) {
    bench.sim.clearLog();
    ++second;
    TimeText0_Draw(1, 0, second / 60 % 60, second % 60);
    TimeText1_Draw(1, 1, second / 60 % 60, second % 60);
    transfers = bench.sim.transferCount();
    words = 0;
    for (const SimTransfer& t : bench.sim.log())
      words += t.kind == SimTransfer::Write && ((t.address & 0xFF) == 49);  // label data of windows 15, 16
  }
  g_textRatio = words ? double(transfers) / double(words) : 0;
  state.counters["transfers"] = double(transfers);
  state.counters["bitmap_words"] = double(words);
  state.counters["ratio"] = g_textRatio;
}
BENCHMARK(BM_TimeTextUpdate);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printf("ratio logo upload / bare line loop, process CPU = %.3f (limit 1.05)\n", g_uploadRatio);
  printf("ratio time-text transfers / bitmap words = %.3f (limit 1.1)\n", g_textRatio);
  benchmark::Shutdown();
  return 0;
}
