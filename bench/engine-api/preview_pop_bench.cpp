// The copying preview pop through the engine API, castkit_qt_display_pop_all_pvw_image,
// beside memcpy of the same 1920x1080 RGB frame (6 220 800 bytes). Each
// iteration first puts a frame in, untimed: the multiview frame callback
// converts one NV12 frame into the whole-multiview ring (split mode 2, the
// virtual clock stepped past the rate gate), the reference copies the RGB
// frame into the next of five buffers; then both copy it out into one
// destination, timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "castkit_api.h"
#include "fourcc.h"
#include "multiview_previews.h"
#include "systick_clock.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kBytes = kWidth * kHeight * 3;

using Clock = std::chrono::steady_clock;

void BM_PreviewPopAllPvw(benchmark::State& state) {
  VirtualClock clock;
  multiview_buffers_init();
  kovavesk_dvp_video_enable_pvw_to_jpeg(false);
  kovavesk_qt_display_set_mode_crop_pvw_image(2);
  std::vector<uint8_t> nv12(size_t(kWidth) * kHeight * 3 / 2, 0x5A);
  const _Zarkeno_Video_Format_Enum format{FOURCC_NV12, kWidth, kHeight, 60};
  std::vector<char> source(kBytes, 0x5A), out(kBytes);
  memset(out.data(), 0, out.size());
  std::vector<std::vector<char>> slots(5, std::vector<char>(kBytes, 0));
  size_t next = 0;
  double pop_s = 0, memcpy_s = 0;
  for (auto _ : state) {
    memcpy(slots[next].data(), source.data(), kBytes);
    auto t0 = Clock::now();
    memcpy(out.data(), slots[next].data(), kBytes);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    next = (next + 1) % slots.size();
    memcpy_s += std::chrono::duration<double>(t1 - t0).count();

    clock.advanceMs(100);
    kovavesk_dvp_video_frame_callback(nv12.data(), int(nv12.size()), format);
    int w = 0, h = 0, fourcc = 0;
    t0 = Clock::now();
    const int n = castkit_qt_display_pop_all_pvw_image(out.data(), &w, &h, &fourcc);
    benchmark::ClobberMemory();
    t1 = Clock::now();
    if (n != kBytes) state.SkipWithError("no frame popped");
    const double s = std::chrono::duration<double>(t1 - t0).count();
    pop_s += s;
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
  state.counters["memcpy_us"] = 1e6 * memcpy_s / double(state.iterations());
  state.counters["ratio"] = memcpy_s / pop_s;  // rate of the pop relative to memcpy
  kovavesk_qt_display_set_mode_crop_pvw_image(0);
  kovavesk_dvp_video_enable_pvw_to_jpeg(true);
  multiview_buffers_uninit();
}
BENCHMARK(BM_PreviewPopAllPvw)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
