// Copying a 64 MiB recovery item into the recovery partition and reading it
// back to verify, beside the same work done by `dd bs=16k` and `cmp`, in one
// run. Both overwrite a partition file in place on the same file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "package_builder.h"
#include "recovery_image.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kItemSize = 64u << 20;
constexpr char kPackage[] = "/userdata/update.img";

struct Setup {
  std::string root;
  uint64_t item_offset = 0;
  std::string package, partition, reference;

  Setup() {
    // Memory-backed when possible, so that disk write-back does not decide the figure.
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "kv-update-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    setenv("DEVICE_ROOT", root.c_str(), 1);
    BuiltPackage pkg = build_package({{{"boot", 3000}, {"recovery", kItemSize}}});
    item_offset = pkg.data_offsets[1];
    package = root + kPackage;
    partition = root + "/dev/block/by-name/recovery";
    reference = root + "/reference-partition";
    fs::create_directories(fs::path(package).parent_path());
    fs::create_directories(fs::path(partition).parent_path());
    std::ofstream(package, std::ios::binary) << pkg.bytes;
    // Partitions exist before anything is written to them.
    std::string blank(kItemSize, '\0');
    std::ofstream(partition, std::ios::binary) << blank;
    std::ofstream(reference, std::ios::binary) << blank;
  }
  ~Setup() { fs::remove_all(root); }
};

// The launcher prints a mark per chunk; keep that off the benchmark's report.
class QuietStdout {
 public:
  QuietStdout() {
    fflush(stdout);
    saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

bool launcher_copy_and_verify() {
  QuietStdout quiet;
  FwPackage pkg;
  if (WriteFwData(pkg, kPackage, "recovery") != kFwOk) return false;
  return CheckFwData(pkg, kPackage, "recovery") == 0;
}

bool dd_and_cmp(const Setup& s) {
  std::string skip = std::to_string(s.item_offset), count = std::to_string(kItemSize);
  std::string command = "dd if='" + s.package + "' of='" + s.reference +
                        "' bs=16k iflag=skip_bytes,count_bytes conv=notrunc status=none skip=" + skip +
                        " count=" + count + " && cmp -n " + count + " -i " + skip + ":0 '" + s.package + "' '" +
                        s.reference + "'";
  return std::system(command.c_str()) == 0;
}

double seconds_of(const std::function<bool()>& work, bool& ok) {
  auto start = std::chrono::steady_clock::now();
  ok = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RecoveryCopyAndVerify(benchmark::State& state) {
  static Setup setup;
  double launcher = 0, reference = 0;
  int runs = 0;
  for (auto _ : state) {
    bool ok_launcher = false, ok_reference = false;
    // Alternate the order so that neither side always finds the caches warmed by the other.
    double a, b;
    if (runs % 2 == 0) {
      a = seconds_of(launcher_copy_and_verify, ok_launcher);
      b = seconds_of([&] { return dd_and_cmp(setup); }, ok_reference);
    } else {
      b = seconds_of([&] { return dd_and_cmp(setup); }, ok_reference);
      a = seconds_of(launcher_copy_and_verify, ok_launcher);
    }
    if (!ok_launcher || !ok_reference) {
      state.SkipWithError(ok_launcher ? "dd or cmp failed" : "launcher copy or check failed");
      break;
    }
    state.SetIterationTime(a);
    launcher += a;
    reference += b;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["launcher_ms"] = launcher / runs * 1e3;
  state.counters["dd_cmp_ms"] = reference / runs * 1e3;
  state.counters["ratio"] = launcher / reference;
  state.SetBytesProcessed(int64_t(runs) * kItemSize);
}

}  // namespace

BENCHMARK(BM_RecoveryCopyAndVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
