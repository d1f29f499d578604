// Frame ring copying push plus pop of 1080p frames against memcpy of the same
// bytes into five rotating frame buffers (the ring's slots rotate the same
// way, so both write the same amount of memory); PCM ring put plus get of 4096-byte blocks against the two memcpy
// calls of the same bytes into and out of a buffer of the ring's size.
#include <cstring>
#include <memory>
#include <vector>

#include "fourcc.h"
#include "interleave.h"
#include "pcm_fifo.h"
#include "video_buf_fifo.h"

namespace {

void frameRing(benchmark::State& state, uint32_t fourcc, int bytes) {
  auto ring = std::make_unique<_video_buf_fifo>();
  video_buf_fifo_init(ring.get());
  std::vector<unsigned char> source(static_cast<size_t>(bytes), 0x5A);
  std::vector<std::vector<unsigned char>> reference(VIDEO_BUF_FIFO_SLOTS,
                                                    std::vector<unsigned char>(sizeof(_video_buf_slot)));
  memset(ring->slot, 0, sizeof ring->slot);  // touch every slot once
  size_t next = 0;
  interleave(
      state,
      [&] {
        video_buf_fifo_push(ring.get(), source.data(), bytes, 1920, 1080, fourcc, false);
        if (video_buf_fifo_pop_start(ring.get()) >= 0) {
          benchmark::DoNotOptimize(video_buf_fifo_get_cur_buf(ring.get()));
          video_buf_fifo_pop_end(ring.get());
        }
      },
      [&] {
        memcpy(reference[next].data(), source.data(), size_t(bytes));
        next = (next + 1) % reference.size();
        benchmark::ClobberMemory();
      },
      bytes);
}

void BM_FrameRingNV12(benchmark::State& state) { frameRing(state, FOURCC_NV12, 1920 * 1080 * 3 / 2); }
void BM_FrameRingRGB(benchmark::State& state) { frameRing(state, FOURCC_RGB3, 1920 * 1080 * 3); }

void BM_PcmRing(benchmark::State& state) {
  const uint32_t ring_size = uint32_t(state.range(0));
  _fifo* fifo = fifo_alloc(ring_size);
  constexpr uint32_t kBlock = 4096;
  std::vector<unsigned char> in(kBlock, 0x33), out(kBlock), store(ring_size);
  uint32_t at = 0;
  interleave(
      state,
      [&] {
        fifo_put(fifo, in.data(), kBlock);
        fifo_get(fifo, out.data(), kBlock);
        benchmark::ClobberMemory();
      },
      [&] {
        memcpy(store.data() + at, in.data(), kBlock);
        memcpy(out.data(), store.data() + at, kBlock);
        at = (at + kBlock) % ring_size;
        benchmark::ClobberMemory();
      },
      kBlock);
  fifo_free(fifo);
}

}  // namespace

BENCHMARK(BM_FrameRingNV12)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_FrameRingRGB)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_PcmRing)->Arg(256 << 10)->Arg(16 << 20)->UseManualTime();

BENCHMARK_MAIN();
