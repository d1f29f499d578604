// Each figure runs beside its reference; the closing lines give the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panelui_process.h"
#include "ratio_reporter.h"
#include "uiproc_image_show.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3;

std::vector<unsigned char> frame() {
  std::vector<unsigned char> rgb(kFrameBytes);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 31);
  return rgb;
}

// What a screen's reload costs: the provider copies the last multiview frame into a QImage.
void BM_ProviderRequestImage(benchmark::State& state) {
  UiprocImageShow show;
  std::unique_ptr<QQuickImageProvider> provider(show.createProvider(0));
  auto rgb = frame();
  show.showFrame(0, rgb.data(), kWidth, kHeight);
  QSize size;
  for (auto _ : state) {
    QImage image = provider->requestImage("1", &size, QSize());
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_ProviderRequestImage)->Unit(benchmark::kMicrosecond);

// Reference: a memcpy of the same bytes into a fresh buffer.
void BM_MemcpyFrame(benchmark::State& state) {
  auto rgb = frame();
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[kFrameBytes]);
    std::memcpy(copy.get(), rgb.data(), kFrameBytes);
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// Process start to "---engine_load_finish= " on the offscreen platform.
void startup(benchmark::State& state, bool aheadOfTime) {
  const std::string root = std::filesystem::temp_directory_path() / ("ui_bench." + std::to_string(getpid()));
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software"};
  // Without the cache the engine compiles the QML sources kept in the tree.
  if (!aheadOfTime) env.push_back("QML_DISABLE_DISK_CACHE=1");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PanelUiProcess ui(PANELUI, root, env);
    if (!ui.waitFor("---engine_load_finish= ", std::chrono::seconds(60))) {
      state.SkipWithError("panelui did not start");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(root);
}
void BM_StartupSourceQml(benchmark::State& state) { startup(state, false); }
void BM_StartupCompiledQml(benchmark::State& state) { startup(state, true); }
BENCHMARK(BM_StartupSourceQml)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupCompiledQml)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The time stamp of the first message holding `text` in output written with
// the message pattern "%{time process} %{message}" (seconds since the first
// message); -1 if none. The stamp is read right before the message: the
// engine's threads print to the same pipe, and their output may end up at
// the start of the line.
double stampOf(const std::string& output, const std::string& text) {
  const size_t at = output.find(text);
  if (at == std::string::npos || at < 2 || output[at - 1] != ' ') return -1;
  size_t from = at - 1;
  while (from > 0 && (std::isdigit(static_cast<unsigned char>(output[from - 1])) || output[from - 1] == '.')) --from;
  return from == at - 1 ? -1 : std::atof(output.c_str() + from);
}

// Shared libraries a process has mapped.
int librariesOf(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos) libraries.insert(line.substr(path));
  }
  return int(libraries.size());
}

// From just before the application object is made to the first rendered
// frame, on the offscreen platform, of one program; `startLine` is what it
// logs just before it makes the application object. Also the shared
// libraries it has loaded by then. False when it did not render.
bool firstFrameOnce(const std::string& root, const char* program, const char* startLine, double* seconds,
                    int* libraries = nullptr) {
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software",
                                        "QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true",
                                        "QT_MESSAGE_PATTERN=%{time process} %{message}"};
  PanelUiProcess ui(program, root, env);
  if (!ui.waitFor("Frame rendered", std::chrono::seconds(60))) return false;
  if (libraries) *libraries = librariesOf(ui.pid());
  const double start = stampOf(ui.output(), startLine), frame = stampOf(ui.output(), "Frame rendered");
  *seconds = frame - start;
  if (start < 0 || frame <= start)
    fprintf(stderr, "%s: no stamps (%f, %f) in its output:\n%s\n", program, start, frame, ui.output().c_str());
  return start >= 0 && frame > start;
}

// Each iteration starts both programs, one after the other, so that a change
// of the machine's load meets both alike; the benchmark reports its side.
void firstFrame(benchmark::State& state, bool panelSide) {
  const std::string root = std::filesystem::temp_directory_path() / ("ui_bench." + std::to_string(getpid()));
  double panel = 0, reference = 0;
  int panelLibraries = 0, referenceLibraries = 0;
  firstFrameOnce(root, PANELUI, "sdk_init_finish", &panel);  // warm the disk caches
  firstFrameOnce(root, ONE_WINDOW, "app_start", &reference);
  for (auto _ : state) {
    if (!firstFrameOnce(root, ONE_WINDOW, "app_start", &reference, &referenceLibraries) ||
        !firstFrameOnce(root, PANELUI, "sdk_init_finish", &panel, &panelLibraries)) {
      state.SkipWithError("no first frame");
      break;
    }
    state.SetIterationTime(panelSide ? panel : reference);
  }
  state.counters["libraries"] = panelSide ? panelLibraries : referenceLibraries;
  std::filesystem::remove_all(root);
}
void BM_PanelUiFirstFrame(benchmark::State& state) { firstFrame(state, true); }
void BM_OneWindowFirstFrame(benchmark::State& state) { firstFrame(state, false); }
BENCHMARK(BM_OneWindowFirstFrame)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelUiFirstFrame)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The picture provider against memcpy of the same frame; start-up with the
  // compiled QML against start-up from source; panelui's application object
  // to first frame against a one-window program's.
  RatioReporter reporter(
      {{"BM_ProviderRequestImage", "BM_MemcpyFrame"},
       {"BM_StartupCompiledQml/iterations:10/manual_time", "BM_StartupSourceQml/iterations:10/manual_time"},
       {"BM_PanelUiFirstFrame/iterations:15/manual_time", "BM_OneWindowFirstFrame/iterations:15/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
