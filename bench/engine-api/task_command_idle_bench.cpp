// An idle pass of the engine's FIFO command server (TaskCommand of the
// engine library, four empty channels) beside controld's idle command pass
// (TaskCommand of the daemon, five empty channels), in one program that links
// both: instructions per pass counted by callgrind on this program run in its
// --idle-passes mode, and time per pass.
//
// Both functions carry the same name; calls by name reach the daemon's, the
// engine's is taken from the library itself.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "castkit_api.h"
#include "channels.h"
#include "cmd_reply.h"
#include "ratio_reporter.h"

namespace {

using Step = void (*)();

Step engineOwn(const char* symbol) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&castkit_version), &info)) return nullptr;
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  return library ? reinterpret_cast<Step>(dlsym(library, symbol)) : nullptr;
}

Step g_engine_init = nullptr;
Step g_engine_pass = nullptr;

void BM_EngineIdleTaskCommand(benchmark::State& state) {
  g_engine_init();
  for (auto _ : state) g_engine_pass();
}
BENCHMARK(BM_EngineIdleTaskCommand)->Unit(benchmark::kNanosecond);

void BM_ControldIdleTaskCommand(benchmark::State& state) {
  InitRs232CommandVariable();
  for (auto _ : state) TaskCommand();
}
BENCHMARK(BM_ControldIdleTaskCommand)->Unit(benchmark::kNanosecond);

// Instructions per pass of one side, from a callgrind run of this program.
double instructionsPerPass(const char* self, const char* side, int passes) {
  const std::string out = "/tmp/task_command_idle.callgrind." + std::to_string(getpid()) + "." + side;
  std::ostringstream cmd;
  cmd << "valgrind --tool=callgrind --toggle-collect='TaskCommand()' --callgrind-out-file=" << out << " " << self
      << " --idle-passes=" << passes << " --side=" << side << " >/dev/null 2>&1";
  if (system(cmd.str().c_str()) != 0) return -1;
  std::ifstream in(out);
  std::string line;
  double total = -1;
  while (std::getline(in, line))
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
      total = std::atof(line.c_str() + line.find(':') + 1);
      break;
    }
  std::remove(out.c_str());
  return total < 0 ? -1 : total / passes;
}

void reportInstructions(const char* self) {
  if (system("command -v valgrind >/dev/null 2>&1") != 0) {
    printf("instructions per idle pass: valgrind not installed\n");
    return;
  }
  const int passes = 1000;
  const double engine = instructionsPerPass(self, "engine", passes);
  const double controld = instructionsPerPass(self, "controld", passes);
  if (engine < 0 || controld < 0) {
    printf("instructions per idle pass: callgrind run failed\n");
    return;
  }
  printf("instructions per idle command pass (callgrind): engine %.0f, controld %.0f\n", engine, controld);
  printf("ratio engine / controld = %.2f\n", engine / controld);
}

}  // namespace

int main(int argc, char** argv) {
  g_engine_init = engineOwn("_Z24InitRs232CommandVariablev");
  g_engine_pass = engineOwn("_Z11TaskCommandv");
  if (!g_engine_init || !g_engine_pass) {
    fprintf(stderr, "the engine's command server is not in the library\n");
    return 1;
  }
  int passes = 0;
  const char* side = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--idle-passes=", 14) == 0) passes = atoi(argv[i] + 14);
    if (strncmp(argv[i], "--side=", 7) == 0) side = argv[i] + 7;
  }
  if (passes > 0 && side) {
    const bool engine = strcmp(side, "engine") == 0;
    if (engine)
      g_engine_init();
    else
      InitRs232CommandVariable();
    for (int n = 0; n < passes; ++n) engine ? g_engine_pass() : TaskCommand();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_EngineIdleTaskCommand", "BM_ControldIdleTaskCommand"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reportInstructions(argv[0]);
  return 0;
}
