// Cost of saving the 3028-byte user record: the crash-safe path (temporary
// file, flush and sync, rename) against the plain in-place
// rewrite it replaced, both measured in one run and set against the 5 ms main
// loop pass that an autosave holds up.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devroot.h"
#include "file.h"

namespace {

constexpr size_t kRecord = 3028;
constexpr double kPassSeconds = 0.005;

// A device root in the build tree, so the saves reach the same disk the tests use.
struct Root {
  Root() {
    std::string pattern = (std::filesystem::current_path() / "bench-root-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    setenv("DEVICE_ROOT", dir.c_str(), 1);
    SdData_MakeDir();
  }
  ~Root() { std::filesystem::remove_all(dir); }
  std::string dir;
};

Root& root() {
  static Root r;
  return r;
}

std::vector<char> record() { return std::vector<char>(kRecord, 'r'); }

// The former save: truncate the file and write it again, no sync.
bool saveInPlace(const std::string& host, const std::vector<char>& bytes) {
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void BM_SaveSafe(benchmark::State& state) {
  root();
  auto bytes = record();
  for (auto _ : state) {
    if (!File_Save("save0.sav", bytes.data(), kRecord)) state.SkipWithError("save failed");
  }
}

void BM_SaveInPlace(benchmark::State& state) {
  root();
  std::string host = device_path("/usr/sddata/save0.sav");
  auto bytes = record();
  for (auto _ : state) {
    if (!saveInPlace(host, bytes)) state.SkipWithError("write failed");
  }
}

// Both paths alternately in one loop, so that the ratio is taken under the
// same disk load.
void BM_SaveSafeOverInPlace(benchmark::State& state) {
  root();
  std::string host = device_path("/usr/sddata/save0.sav");
  auto bytes = record();
  using Clock = std::chrono::steady_clock;
  Clock::duration safe{}, inPlace{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    File_Save("save0.sav", bytes.data(), kRecord);
    auto t1 = Clock::now();
    saveInPlace(host, bytes);
    auto t2 = Clock::now();
    safe += t1 - t0;
    inPlace += t2 - t1;
  }
  double n = static_cast<double>(state.iterations());
  double safeUs = std::chrono::duration<double, std::micro>(safe).count() / n;
  double inPlaceUs = std::chrono::duration<double, std::micro>(inPlace).count() / n;
  state.counters["safe_us"] = safeUs;
  state.counters["in_place_us"] = inPlaceUs;
  state.counters["ratio"] = safeUs / inPlaceUs;
  state.counters["safe_of_5ms_pass"] = safeUs / (kPassSeconds * 1e6);
  state.counters["in_place_of_5ms_pass"] = inPlaceUs / (kPassSeconds * 1e6);
}

BENCHMARK(BM_SaveSafe)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveInPlace)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSafeOverInPlace)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
