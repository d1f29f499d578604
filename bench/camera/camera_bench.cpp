// One 1080p 4:2:2 MJPEG camera frame decoded and converted into an HDMI
// output slot, beside libturbojpeg decoding to planes and libyuv
// interleaving them into NV12, alternating in one run. ratio = ours / reference.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "fourcc.h"
#include "hdmitx_display.h"
#include "systick.h"
#include "uvc_camera.h"

namespace {
// Times the camera's capture callback against a direct library reference on one generated JPEG,
// back to back in each iteration. The display functions defined here take the place of the HDMI
// output and hand out g_slot, which the reference writes too, so both sides share one destination.
// A substitute clock source keeps the rate gate from dropping frames. The clock is installed and
// the camera enabled before the first callback, and both are undone after the loop.
constexpr int W = 1920, H = 1080;
std::vector<uint8_t> g_slot(size_t(W) * H * 3 / 2);
}  // namespace

// The output as a bare slot: no ring, no copy after the frame is written.
void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  *width = W;
  *height = H;
  *fps = 60;
}
int kovavesk_hdmitx_display_push_image_start(char** out, int, int, int, int) {
  *out = reinterpret_cast<char*>(g_slot.data());
  return 0;
}
void kovavesk_hdmitx_display_push_image_end(void) {}

namespace {

// A wall clock 100 ms on at every read, so every frame passes the rate gate.
uint64_t g_wall_us = 1700000000ull * 1000000ull;
// The wall clock is faked, but the monotonic reading is real. The delay spins instead of sleeping,
// so no scheduler wake-up time is added to a measurement.
SysClockSource g_clock{[] { return g_wall_us += 100000; },
                       [] {
                         return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
                       },
                       [](uint64_t us) {
                         const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
                         while (std::chrono::steady_clock::now() < end) {
                         }
                       },
                       nullptr, nullptr};

std::vector<uint8_t> makeJpeg() {
  std::vector<uint8_t> rgb(size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &rgb[(size_t(y) * W + x) * 3];
      p[0] = uint8_t(x * 255 / W);
      p[1] = uint8_t(y * 255 / H);
      p[2] = uint8_t((x + y) & 0xff);
    }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // With jpeg null and size 0 the library allocates the output itself, so it must be released with
  // tjFree once it has been copied.
  tjCompress2(tj, rgb.data(), W, 0, H, TJPF_RGB, &jpeg, &size, TJSAMP_422, 85, 0);
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

double msOf(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MjpegFrameToSlot(benchmark::State& state) {
  std::vector<uint8_t> jpeg = makeJpeg();
  kovavesk_uvc_camera_enable(true);
  systick_setClockSource(&g_clock);
  const _Zarkeno_Video_Format_Enum format{kv_fourcc('M', 'J', 'P', 'G'), W, H, 30};
  // 4:2:2 planes take 2 bytes per pixel: 1920 * 1080 of Y, then 960 * 1080 each of U and V.
  std::vector<uint8_t> planes(size_t(W) * H * 2);
  tjhandle tj = tjInitDecompress();
  auto ours = [&] { kovavesk_uvc_camera_capture_callback(jpeg.data(), int(jpeg.size()), format); };
  auto reference = [&] {
    tjDecompressToYUV2(tj, jpeg.data(), jpeg.size(), planes.data(), W, 1, H, 0);
    const uint8_t* y = planes.data();
    const uint8_t* u = y + size_t(W) * H;
    const uint8_t* v = u + size_t(W / 2) * H;
    // NV21 stores V before U, so passing the two chroma planes swapped yields NV12 order.
    libyuv::I422ToNV21(y, W, v, W / 2, u, W / 2, g_slot.data(), W, g_slot.data() + size_t(W) * H, W, W, H);
  };
  // One untimed run of each side keeps first-call costs, such as touching fresh pages, out of the
  // figures.
  ours();
  reference();
  double ours_ms = 0, ref_ms = 0;
  for (auto _ : state) {
    const double a = msOf(ours), b = msOf(reference);
    ours_ms += a;
    ref_ms += b;
    state.SetIterationTime(a / 1000);
  }
  tjDestroy(tj);
  systick_setClockSource(nullptr);
  kovavesk_uvc_camera_enable(false);
  state.counters["ours_ms"] = ours_ms / double(state.iterations());
  state.counters["ref_ms"] = ref_ms / double(state.iterations());
  state.counters["ratio"] = ours_ms / ref_ms;
}

}  // namespace

// MinTime counts the reported time, which is the callback's alone, so the reference makes the real
// run longer than 2 s.
BENCHMARK(BM_MjpegFrameToSlot)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
