// Input signal detector and multiview full screen on the simulated FPGA.
// - Detector pass: callgrind instructions of one pass of the signal-change
//   detector over five steady HDMI inputs beside one idle main-loop pass
//   without it (the services step left out), counted in the same run of this
//   program under valgrind; and the SPI transfers such a pass makes (none for
//   HDMI inputs, one status read for an input on its SDI receiver).
// - Full-screen hold: on the real clock, how long output 0 is held while the
//   multiview switches to one window full screen, beside the 50 ms settle
//   plus the wire time of the transfers made meanwhile at 48 MHz. The way
//   back to the layout also redraws the frame boxes, which wait 20 ms between
//   the pane outline and the safe area: its reference adds those 20 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board_link.h"
#include "channels.h"
#include "cmd_reply.h"
#include "file.h"
#include "fpga_bench_root.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "hdmichip/gsv.h"
#include "input_signal.h"
#include "main_loop.h"
#include "multiview.h"
#include "out_format.h"
#include "panel_input.h"
#include "scripted_chips.h"
#include "settings.h"
#include "take.h"
#include "timer.h"
#include "update.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSpiHz = 48e6;
constexpr double kHoldMs = 50, kBoxStepMs = 20;

// The daemon's code on the simulated FPGA, with five receivers with a steady
// 1080p60 signal.
class Bench : public FpgaBenchRoot {
 public:
  Bench() : FpgaBenchRoot("mixer") {
    std::filesystem::create_directories(root() + "/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d");
    std::filesystem::create_directories(root() + "/dev");
    std::ofstream(root() + "/dev/idt5901").put('\0');
    ClockGen_Open();
    for (int n = 0; n < 5; ++n) ScriptedChips::setFormat(n, 10);
    Input_InitStates();
    for (int n = 0; n < 5; ++n) RefreshWindowInputFormat(n);
    Input_CheckSignalChange();  // the first pass logs the states once
  }
  ~Bench() { ClockGen_Close(); }
  void useSdiOnInputZero() {
    GetUserSetting()->inputCfg[0].sourceSelect = 1;
    sim.setSdiStatus(0, 0xB0 | 1u << 10 | 1u << 13);  // 1080p60, locked
    RefreshWindowInputFormat(0);
    Input_CheckSignalChange();
  }
  ScriptedChips chips;
};

void noServices() {}
void tbarPass() { TBar_Task(); }
const MainLoopTasks kWithoutServices{TaskCommand,   BoardLink_Task, Timer_Task, Update_IsActive,
                                     PanelKey_Task, tbarPass,       noServices};

// Under callgrind: passes of the detector, then idle main-loop passes.
int runPasses(int passes) {
  Bench bench;
  InitRs232CommandVariable();
  MainLoop_SetTasks(&kWithoutServices);
  for (int i = 0; i < passes; ++i) Input_CheckSignalChange();
  for (int i = 0; i < passes; ++i) MainLoop_Pass();
  MainLoop_SetTasks(nullptr);
  return 0;
}

// Inclusive Ir of a function in a callgrind output file; 0 when absent.
double inclusiveIr(const std::string& file, const std::string& function) {
  const std::string cmd = "callgrind_annotate --inclusive=yes --threshold=100 " + file + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  char line[4096];
  double ir = 0;
  while (fgets(line, sizeof line, p)) {
    if (!std::strstr(line, function.c_str())) continue;
    std::string digits;
    for (const char* c = line; *c && *c != '('; ++c)
      if (*c >= '0' && *c <= '9') digits += *c;
    if (!digits.empty()) ir = std::atof(digits.c_str());
    break;
  }
  pclose(p);
  return ir;
}

void detectorInstructions(const char* self) {
  if (system("command -v valgrind >/dev/null 2>&1") != 0) {
    printf("detector pass instructions: valgrind not installed\n");
    return;
  }
  const int passes = 200;
  const std::string out = "/tmp/mixer_bench.callgrind." + std::to_string(getpid());
  std::ostringstream cmd;
  cmd << "valgrind --tool=callgrind --callgrind-out-file=" << out << " " << self << " --passes=" << passes
      << " >/dev/null 2>&1";
  if (system(cmd.str().c_str()) != 0) {
    printf("detector pass instructions: callgrind run failed\n");
    return;
  }
  const double detector = inclusiveIr(out, "Input_CheckSignalChange()") / passes;
  const double idle = inclusiveIr(out, "MainLoop_Pass()") / passes;
  std::remove(out.c_str());
  printf("instructions per detector pass over five steady HDMI inputs (callgrind): %.0f\n", detector);
  printf("instructions per idle main-loop pass without it, same run:               %.0f\n", idle);
  if (idle > 0) printf("ratio detector pass / idle main-loop pass = %.3f (limit 0.25)\n", detector / idle);
}

void transfersPerPass() {
  Bench bench;
  const int passes = 1000;
  bench.sim.clearLog();
  for (int i = 0; i < passes; ++i) Input_CheckSignalChange();
  const double hdmi = double(bench.sim.transferCount()) / passes;
  bench.useSdiOnInputZero();
  bench.sim.clearLog();
  for (int i = 0; i < passes; ++i) Input_CheckSignalChange();
  const double sdi = double(bench.sim.transferCount()) / passes;
  printf("SPI transfers per detector pass: %.2f with five HDMI inputs, %.2f with input 0 on SDI\n", hdmi, sdi);
}

// Wire time of the register and memory frames logged since the last clear.
double wireMs(FpgaSim& sim) {
  double bytes = 0;
  for (const SimTransfer& t : sim.log()) bytes += t.length;
  return bytes * 8 / kSpiHz * 1e3;
}

void BM_FullScreenHold(benchmark::State& state) {
  Bench bench;
  Multiview_Reset();
  const bool into = state.range(0) != 0;
  double hold = 0, reference = 0;
  int source = 0;
  for (auto _ : state) {
    source = (source + 1) % kMultiviewWindows;
    if (!into) Multiview_SetShowModel(1, source);
    bench.sim.clearLog();
    const auto t0 = Clock::now();
    Multiview_SetShowModel(into ? 1 : 0, source);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    hold += ms;
    reference += kHoldMs + (into ? 0 : kBoxStepMs) + wireMs(bench.sim);
    state.SetIterationTime(ms / 1e3);
    if (into) Multiview_SetShowModel(0, 0);
  }
  const double n = double(state.iterations());
  state.counters["hold_ms"] = hold / n;
  state.counters["reference_ms"] = reference / n;
  state.counters["ratio"] = hold / reference;
}
BENCHMARK(BM_FullScreenHold)->Arg(1)->Arg(0)->Iterations(14)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--passes=", 9) == 0) return runPasses(std::atoi(argv[i] + 9));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  transfersPerPass();
  detectorInstructions(argv[0]);
  return 0;
}
