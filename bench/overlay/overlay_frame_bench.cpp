// Web page overlay.
// - BM_OverlayFrame: the shared-memory read-back of one 1280x720 ARGB frame
//   into a pinned RGBA buffer plus tx_thread's scale and conversion into a
//   1920x1080 NV12 slot; BM_LibyuvDirect: the same libyuv steps called
//   directly with buffers allocated once (the reference).
// - After the timings: a static page and one with a CSS animation, rendered
//   by WPE WebKit onto the simulated HDMI output for 5 s each; frames that
//   got a slot of the output ring per frame exported, printed as their own
//   ratio lines (counts, not times).
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <unistd.h>
#include <wayland-server-protocol.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "device_root.h"
#include "hdmitx_display.h"
#include "html_overlay.h"
#include "kms_port.h"
#include "kms_sim.h"
#include "output_ring.h"
#include "ratio_reporter.h"
#include "thread_cpu.h"

namespace {

constexpr int kW = HTMLOverlay::kWidth, kH = HTMLOverlay::kHeight, kOW = 1920, kOH = 1080;

std::vector<uint8_t> testFrame() {
  std::vector<uint8_t> argb(size_t(kW) * kH * 4);
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = uint8_t(i * 7 + i / 5120);
  return argb;
}

void BM_OverlayFrame(benchmark::State& state) {
  const std::vector<uint8_t> shm = testFrame();
  std::vector<uint8_t> rgba(HTMLOverlay::kFrameBytes);
  std::vector<char> slot(HTMLOverlay::kOutBytes);
  for (auto _ : state) {
    HTMLOverlay::readShmFrame(shm.data(), kW, kH, kW * 4, WL_SHM_FORMAT_ARGB8888, rgba.data());
    HTMLOverlay::convertFrame(rgba.data(), slot.data());
    benchmark::DoNotOptimize(slot.data());
  }
}
BENCHMARK(BM_OverlayFrame)->Unit(benchmark::kMillisecond);

void BM_LibyuvDirect(benchmark::State& state) {
  const std::vector<uint8_t> shm = testFrame();
  std::vector<uint8_t> rgba(HTMLOverlay::kFrameBytes), nv12(size_t(kW) * kH * 3 / 2), slot(HTMLOverlay::kOutBytes);
  for (auto _ : state) {
    libyuv::ARGBToABGR(shm.data(), kW * 4, rgba.data(), kW * 4, kW, kH);
    libyuv::ABGRToNV12(rgba.data(), kW * 4, nv12.data(), kW, nv12.data() + kW * kH, kW, kW, kH);
    libyuv::NV12Scale(nv12.data(), kW, nv12.data() + kW * kH, kW, kW, kH, slot.data(), kOW, slot.data() + kOW * kOH,
                      kOW, kOW, kOH, libyuv::kFilterBilinear);
    benchmark::DoNotOptimize(slot.data());
  }
}
BENCHMARK(BM_LibyuvDirect)->Unit(benchmark::kMillisecond);

// A page for 5 s once frames flow: frames that got a slot of the HDMI output
// ring per frame WebKit exported.
void pageRatio(TempDeviceRoot& root, const char* name, const char* html) {
  const std::string page = root.prepare(std::string("/tmp/") + name + ".html");
  std::ofstream(page) << html;
  std::string url = "file://" + page;
  html_overlay_start(url.data());
  HTMLOverlay& overlay = html_overlay();
  const uint64_t flowing = overlay.framesPushed() + 30;
  for (int i = 0; i < 600 && overlay.framesPushed() < flowing; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double pushed0 = double(overlay.framesPushed()), exported0 = double(overlay.framesExported());
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double pushed = double(overlay.framesPushed()) - pushed0;
  const double exported = double(overlay.framesExported()) - exported0;
  html_overlay_stop();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  fprintf(stderr, "%s page: %.0f frames exported, %.0f reached the HDMI ring in 5 s (machine load %.1f)\n", name,
          exported, pushed, loadAverage());
  printf("ratio %s page: frames reaching the HDMI ring / frames exported = %.3f\n", name,
         exported > 0 ? pushed / exported : 0.0);
}

void pageRatios() {
  TempDeviceRoot root;
  KmsSim sim;
  setenv("DEVICE_SIM", "1", 1);
  setenv("XDG_CACHE_HOME", root.prepare("/tmp/xdg/cache/x").c_str(), 1);
  setenv("XDG_DATA_HOME", root.prepare("/tmp/xdg/data/x").c_str(), 1);
  root.prepare("/sys/class/drm/card0-HDMI-A-1/status");
  root.writeFile("/dev/dri/card0", "");
  kms_use_port(&sim);
  if (!startWarmOutput()) return;
  html_overlay_init();
  pageRatio(root, "static", "<html><body style=\"margin:0;background:#08c\"></body></html>");
  pageRatio(root, "animated",
            "<html><head><style>"
            "@keyframes slide { from { left: 0; transform: rotate(0deg); } to { left: 1000px; transform: "
            "rotate(360deg); } }"
            "#box { position: absolute; top: 200px; width: 200px; height: 200px; background: #f80;"
            " animation: slide 2s linear infinite alternate; }"
            "</style></head><body style=\"margin:0;background:#08c\"><div id=\"box\"></div></body></html>");
  kovavesk_hdmitx_display_uninit();
  root.removeFolder();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_OverlayFrame", "BM_LibyuvDirect"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  pageRatios();
  fflush(stdout);
  _exit(0);  // the overlay's threads run on; they end with the process
}
