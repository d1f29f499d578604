// The copying preview pop through the engine API, castkit_qt_display_pop_all_pvw_image,
// beside memcpy of the same 1920x1080 RGB frame (6 220 800 bytes). Each
// iteration first writes a frame in, untimed: the bench pushes it into a
// five-slot frame ring, the reference copies it into the next of five
// buffers; then both copy it out into one destination, timed.
//
// The whole-multiview ring belongs to the multiview capture module; until it
// lands, this bench stands in for its reader over the same frame ring type.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "castkit_api.h"
#include "fourcc.h"
#include "video_buf_fifo.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kBytes = kWidth * kHeight * 3;
_video_buf_fifo* g_ring = nullptr;

}  // namespace

// The module's copying reader: one frame out of the ring into the caller's buffer.
int kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(char* buffer, int* width, int* height, int* fourcc) {
  if (video_buf_fifo_pop_start(g_ring) < 0) return 0;
  const _video_buf_header* frame = video_buf_fifo_get_cur_buf(g_ring);
  int length = 0;
  if (frame && frame->length) {
    memcpy(buffer, reinterpret_cast<const unsigned char*>(frame + 1), frame->length);
    *width = int(frame->width);
    *height = int(frame->height);
    *fourcc = int(frame->fourcc);
    length = int(frame->length);
  }
  video_buf_fifo_pop_end(g_ring);
  return length;
}

namespace {

using Clock = std::chrono::steady_clock;

void BM_PreviewPopAllPvw(benchmark::State& state) {
  auto ring = std::make_unique<_video_buf_fifo>();
  video_buf_fifo_init(ring.get());
  memset(ring->slot, 0, sizeof ring->slot);
  g_ring = ring.get();
  std::vector<char> source(kBytes, 0x5A), out(kBytes);
  memset(out.data(), 0, out.size());
  std::vector<std::vector<char>> slots(VIDEO_BUF_FIFO_SLOTS, std::vector<char>(kBytes, 0));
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

    video_buf_fifo_push(g_ring, source.data(), kBytes, kWidth, kHeight, FOURCC_RGB3, false);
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
  g_ring = nullptr;
  video_buf_fifo_uninit(ring.get());
}
BENCHMARK(BM_PreviewPopAllPvw)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
