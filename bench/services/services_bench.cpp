// The autosave's compare and copy of the 3028-byte user record beside
// memcmp + memcpy of it, and the instructions of an idle Service_Task pass
// (no task due) beside the main loop's own idle pass, both counted by
// callgrind on this program run in its --idle= modes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_link.h"
#include "channels.h"
#include "cmd_reply.h"
#include "file.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "main_loop.h"
#include "panel_input.h"
#include "hdmichip/gsv.h"
#include "power.h"
#include "ratio_reporter.h"
#include "services.h"
#include "settings.h"
#include "systick_clock.h"
#include "update.h"
#include "take.h"
#include "timer.h"

namespace {

constexpr size_t kRecord = sizeof(UserSetting);

struct Records {
  std::vector<uint8_t> live = std::vector<uint8_t>(kRecord, 0x5A);
  std::vector<uint8_t> copy = std::vector<uint8_t>(kRecord, 0x5A);
};

// A change in the last byte: the comparison runs the whole record.
void BM_AutoSaveCompareCopy(benchmark::State& state) {
  Records r;
  for (auto _ : state) {
    r.live[kRecord - 1] ^= 1;
    benchmark::DoNotOptimize(AutoSave_CompareAndCopy(r.live.data() + 4, r.copy.data() + 4, kRecord - 4));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AutoSaveCompareCopy)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_AutoSaveCompareUnchanged(benchmark::State& state) {
  Records r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AutoSave_CompareAndCopy(r.live.data() + 4, r.copy.data() + 4, kRecord - 4));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AutoSaveCompareUnchanged)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_MemcmpMemcpy(benchmark::State& state) {
  Records r;
  for (auto _ : state) {
    r.live[kRecord - 1] ^= 1;
    benchmark::DoNotOptimize(std::memcmp(r.live.data() + 4, r.copy.data() + 4, kRecord - 4));
    std::memcpy(r.copy.data() + 4, r.live.data() + 4, kRecord - 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcmpMemcpy)->Repetitions(9)->ReportAggregatesOnly(true);

void noServices(void) {}
void tbarPass(void) { TBar_Task(); }
// The main loop's pass without the services: its own idle work.
const MainLoopTasks kWithoutServices{TaskCommand,   BoardLink_Task, Timer_Task, Update_IsActive,
                                     PanelKey_Task, tbarPass,       noServices};

// A powered device that has run for a while on the simulated FPGA, with the
// virtual clock standing still: no periodic task is due.
void settledDevice(FpgaSim& sim, VirtualClock& clock) {
  const std::string root = std::filesystem::temp_directory_path() / ("kv-services-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root + "/usr/sddata");
  std::filesystem::create_directories(root + "/sys/class/hwmon/hwmon0");
  std::filesystem::create_directories(root + "/sys/class/thermal/thermal_zone0");
  std::ofstream(root + "/sys/class/thermal/thermal_zone0/temp") << "45000\n";
  setenv("DEVICE_ROOT", root.c_str(), 1);
  File_SetDurable(false);
  FPGA_UsePort(&sim);
  FPGA_Init();
  Settings_Init();
  InitRs232CommandVariable();
  BoardLink_Init();
  Power_On();
  for (int i = 0; i < 6000; ++i) {  // 30 s: autosave running, clocks counting, fan settled
    Service_Task();
    clock.advanceMs(5);
  }
  Service_Task();
  HdmiMonitor_Stop();
  std::filesystem::remove_all(root);
}

// Instructions of one pass of `function`, counted by callgrind on this
// program run in the given mode; 0 when it cannot be counted.
double instructionsPerPass(const char* self, const char* mode, const char* function, int passes) {
  const std::string out = "/tmp/controld_services.callgrind." + std::to_string(getpid()) + "." + mode;
  std::ostringstream cmd;
  cmd << "valgrind --tool=callgrind --toggle-collect='" << function << "' --callgrind-out-file=" << out << " " << self
      << " --idle=" << mode << " --passes=" << passes << " >/dev/null 2>&1";
  if (system(cmd.str().c_str()) != 0) return 0;
  std::ifstream in(out);
  std::string line;
  double total = 0;
  while (std::getline(in, line))
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      total = std::atof(line.c_str() + line.find(':') + 1);
  std::remove(out.c_str());
  return total / passes;
}

}  // namespace

// The measured passes, named for callgrind's toggle: nothing else runs
// inside them.
__attribute__((noinline)) void IdleServicePasses(int passes) {
  for (int i = 0; i < passes; ++i) Service_Task();
}
__attribute__((noinline)) void IdleMainLoopPasses(int passes) {
  for (int i = 0; i < passes; ++i) MainLoop_Pass();
}

namespace {

int idleMode(const std::string& mode, int passes) {
  std::freopen("/dev/null", "w", stdout);
  VirtualClock clock;
  FpgaSim sim;
  settledDevice(sim, clock);
  sim.clearLog();
  if (mode == "services") {
    IdleServicePasses(passes);
  } else {
    MainLoop_SetTasks(&kWithoutServices);
    IdleMainLoopPasses(passes);
  }
  // A pass with nothing due reaches no FPGA register.
  return sim.transferCount() == 0 || mode != "services" ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 1000;
  std::string mode;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--idle=", 7) == 0) mode = argv[i] + 7;
    if (std::strncmp(argv[i], "--passes=", 9) == 0) passes = std::atoi(argv[i] + 9);
  }
  if (!mode.empty()) _exit(idleMode(mode, passes));

  benchmark::Initialize(&argc, argv);
  // Medians of nine runs each: the two sides do the same library calls, so
  // the ratio is a matter of noise unless one of them does more.
  RatioReporter reporter({{"BM_AutoSaveCompareCopy/repeats:9_median", "BM_MemcmpMemcpy/repeats:9_median"},
                          {"BM_AutoSaveCompareUnchanged/repeats:9_median", "BM_MemcmpMemcpy/repeats:9_median"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (system("command -v valgrind >/dev/null 2>&1") != 0) {
    printf("idle pass instructions: valgrind not installed\n");
    return 0;
  }
  const double services = instructionsPerPass(argv[0], "services", "IdleServicePasses(int)", passes);
  const double mainLoop = instructionsPerPass(argv[0], "mainloop", "IdleMainLoopPasses(int)", passes);
  if (services <= 0 || mainLoop <= 0) {
    printf("idle pass instructions: callgrind run failed\n");
    return 0;
  }
  printf("instructions per idle Service_Task pass (callgrind): %.0f\n", services);
  printf("instructions per idle main-loop pass without the services (callgrind): %.0f\n", mainLoop);
  printf("ratio Service_Task idle pass / main-loop idle pass = %.2f\n", services / mainLoop);
  return 0;
}
