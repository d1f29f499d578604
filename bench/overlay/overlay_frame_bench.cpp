// Web page overlay.
// - BM_OverlayFrame: the shared-memory read-back of one 1280x720 ARGB frame
//   into a pinned RGBA buffer plus tx_thread's scale and conversion into a
//   1920x1080 NV12 slot; BM_LibyuvDirect: the same libyuv steps called
//   directly with buffers allocated once (the reference).
// - After the timings: a static page rendered by WPE WebKit onto the
//   simulated HDMI output for 5 s; frames that reached the output ring per
//   frame exported, printed as its own ratio line (a count, not a time).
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
#include "ratio_reporter.h"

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

// A static page for 5 s: pushes into the HDMI ring per frame exported.
void staticPageRatio() {
  TempDeviceRoot root;
  KmsSim sim;
  setenv("DEVICE_SIM", "1", 1);
  setenv("XDG_CACHE_HOME", root.prepare("/tmp/xdg/cache/x").c_str(), 1);
  setenv("XDG_DATA_HOME", root.prepare("/tmp/xdg/data/x").c_str(), 1);
  root.prepare("/sys/class/drm/card0-HDMI-A-1/status");
  root.writeFile("/dev/dri/card0", "");
  const std::string page = root.prepare("/tmp/static.html");
  std::ofstream(page) << "<html><body style=\"margin:0;background:#08c\"></body></html>";
  kms_use_port(&sim);
  kovavesk_hdmitx_display_init();
  html_overlay_init();
  std::string url = "file://" + page;
  html_overlay_start(url.data());
  // Once the output is up and frames flow, past the load.
  for (int i = 0; i < 600 && kovavesk_hdmitx_display_get_input_frame_total() < 30; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double pushed0 = kovavesk_hdmitx_display_get_input_frame_total();
  const double exported0 = double(html_overlay().framesExported());
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double pushed = kovavesk_hdmitx_display_get_input_frame_total() - pushed0;
  const double exported = double(html_overlay().framesExported()) - exported0;
  html_overlay_stop();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  kovavesk_hdmitx_display_uninit();
  fprintf(stderr, "static page: %.0f frames exported, %.0f pushed in 5 s\n", exported, pushed);
  printf("ratio frames reaching the HDMI ring / frames exported = %.3f\n", exported > 0 ? pushed / exported : 0.0);
  root.removeFolder();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_OverlayFrame", "BM_LibyuvDirect"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  staticPageRatio();
  fflush(stdout);
  _exit(0);  // the overlay's threads run on; they end with the process
}
