// Each figure runs beside its reference; the closing lines give the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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

// Seconds since process start of the first line holding `text` in output
// written with the message pattern "%{time process} %{message}"; -1 if none.
double stampOf(const std::string& output, const std::string& text) {
  const size_t at = output.find(text);
  if (at == std::string::npos) return -1;
  const size_t line = output.rfind('\n', at);
  return std::atof(output.c_str() + (line == std::string::npos ? 0 : line + 1));
}

// From just before the application object is made to the first rendered
// frame, on the offscreen platform, of one program; `startLine` is what it
// logs just before it makes the application object. False when it did not
// render.
bool firstFrameOnce(const std::string& root, const char* program, const char* startLine, double* seconds) {
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software",
                                        "QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true",
                                        "QT_MESSAGE_PATTERN=%{time process} %{message}"};
  PanelUiProcess ui(program, root, env);
  if (!ui.waitFor("Frame rendered", std::chrono::seconds(60))) return false;
  const double start = stampOf(ui.output(), startLine), frame = stampOf(ui.output(), "Frame rendered");
  *seconds = frame - start;
  return start >= 0 && frame > start;
}

// Each iteration starts both programs, one after the other, so that a change
// of the machine's load meets both alike; the benchmark reports its side.
void firstFrame(benchmark::State& state, bool panelSide) {
  const std::string root = std::filesystem::temp_directory_path() / ("ui_bench." + std::to_string(getpid()));
  double panel = 0, reference = 0;
  firstFrameOnce(root, PANELUI, "sdk_init_finish", &panel);  // warm the disk caches
  firstFrameOnce(root, ONE_WINDOW, "app_start", &reference);
  for (auto _ : state) {
    if (!firstFrameOnce(root, ONE_WINDOW, "app_start", &reference) ||
        !firstFrameOnce(root, PANELUI, "sdk_init_finish", &panel)) {
      state.SkipWithError("no first frame");
      break;
    }
    state.SetIterationTime(panelSide ? panel : reference);
  }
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
  RatioReporter reporter({{"BM_ProviderRequestImage", "BM_MemcpyFrame"},
                          {"BM_StartupCompiledQml/iterations:10/manual_time",
                           "BM_StartupSourceQml/iterations:10/manual_time"},
                          {"BM_PanelUiFirstFrame/iterations:15/manual_time",
                           "BM_OneWindowFirstFrame/iterations:15/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
