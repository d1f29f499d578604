// A 1 MiB firmware stream (one FPGA image, 1024 blocks) from the tap on the
// local update page's Update button of the real window (offscreen; the page
// waits 300 ms for the picture feed to stop before it asks for the update)
// to its last block answered, beside the independent Python sender
// (tests/system/update/update_sender.py) pushing the same stream file to the
// same controld, timed inside Python from its first block to its last reply.
// controld serves only the channel of a running upload and stays in that
// mode for 10 s after its last block, so the two runs are 11 s apart.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <fstream>
#include <string>

#include "device_root.h"
#include "main_window.h"
#include "netns_bench_main.h"
#include "simulated_device.h"
#include "update_window.h"

namespace {

using namespace update_window;

constexpr char kPackage[] = "KOVA-QUARN_FPGA_PACKAGE_V1.0.2_20250301.img";
constexpr int kStreamBytes = 1 << 20;

struct Figures {
  double tap = -1, sender = -1;  // seconds
};

double senderSeconds(const std::string& stream) {
  const std::string cmd = std::string("python3 ") + TIMER_SCRIPT + " " + SENDER_DIR + " " + stream;
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return -1;
  char line[64] = {};
  const bool got = fgets(line, sizeof line, out) != nullptr;
  const int rc = pclose(out);
  return got && rc == 0 ? std::atof(line) : -1;
}

Figures& figures() {
  static Figures f;
  static bool measured = false;
  if (measured) return f;
  measured = true;
  TempDeviceRoot root;
  const std::string insmod = root.prepare("/fake-bin/insmod");
  std::ofstream(insmod) << "#!/bin/sh\nexit 0\n";
  chmod(insmod.c_str(), 0755);
  root.prepare("/sys/class/gpio/gpio106/value");
  root.prepare("/sys/class/gpio/gpio154/value");
  const QByteArray image = fpgaImage(payload(kStreamBytes - 128, 11));
  mountDisk(root, kPackage, image);
  const std::string stream = root.root() + "/media/udisk0/" + kPackage;
  SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH},
                         {"DEVICE_SIM=1", "PATH=" + root.root() + "/fake-bin:" + getenv("PATH")});
  Window window;
  if (!window.open()) return f;
  f.sender = senderSeconds(stream);
  if (f.sender < 0) {
    fprintf(stderr, "the Python sender failed\n%s\n", device.controld().log().c_str());
    return f;
  }
  settle(11000);
  QElapsedTimer t;
  t.start();
  window.tapUpdate();
  if (!window.waitStreamEnd(120000) || !window.updateError().isEmpty()) {
    fprintf(stderr, "the tapped stream did not end well\n%s\n", device.controld().log().c_str());
    return f;
  }
  f.tap = double(t.nsecsElapsed()) / 1e9;
  return f;
}

void report(benchmark::State& state, double seconds) {
  for (auto _ : state) {
    if (seconds < 0) {
      state.SkipWithError("no figure");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_UpdateTapToLastBlock1MiB(benchmark::State& s) { report(s, figures().tap); }
void BM_PythonSender1MiB(benchmark::State& s) { report(s, figures().sender); }
BENCHMARK(BM_UpdateTapToLastBlock1MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonSender1MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksInPrivateNetns(argc, argv, BenchApp::Offscreen, [] {
    return RatioPairs{
        {"BM_UpdateTapToLastBlock1MiB/iterations:1/manual_time", "BM_PythonSender1MiB/iterations:1/manual_time"}};
  });
}
