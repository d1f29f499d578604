/*
 * Measures how fast 1080p NV12 frames pass through a simulated display's ring, with memcpy of the
 * same bytes as the yardstick. Each display run sets up its own SimDisplay, touches the ring's
 * pages, then alternates one push with one display update. The registered benchmarks run first and
 * are paired for the ratio reporter; a separate interleaved comparison follows and prints its own
 * result.
 */
#include <cstring>
#include <vector>

#include "display_fixture.h"
#include "interleaved.h"
#include "ratio_reporter.h"

namespace {

// NV12 takes 12 bits a pixel: 1920 * 1080 * 3 / 2 = 3 110 400 bytes.
constexpr int kW = 1920, kH = 1080, kBytes = kW * kH * 3 / 2;

// The ring's buffers are written once at start-up on a running device; fault
// their pages in first so the figure is the steady state.
void prefault(SimDisplay& s) {
  for (DrmDisplayBuffer& b : s.d.ring) std::memset(b.map, 0, b.map_size);
}

void BM_PushAndShow(benchmark::State& state) {
  SimDisplay s;
  if (s.setUp() != 1) {
    state.SkipWithError("no display");
    return;
  }
  prefault(s);
  auto pic = grey_nv12(kW, kH, 90);
  for (auto _ : state) {
    drmdisplay_drm_buf_fifo_push(&s.d, pic.data(), kBytes, kW, kH, int(FOURCC_NV12));
    drmdisplay_updateImage(&s.d);
  }
  // The total needs 64 bits: at 691 iterations it already passes the range of a 32-bit int.
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

// The zero-copy form: reserve the slot, memcpy into its mapping, commit.
void BM_ReserveCopyAndShow(benchmark::State& state) {
  SimDisplay s;
  if (s.setUp() != 1) {
    state.SkipWithError("no display");
    return;
  }
  prefault(s);
  auto pic = grey_nv12(kW, kH, 90);
  for (auto _ : state) {
    char* out = nullptr;
    // A negative result means no slot was reserved, so the copy and the commit are both skipped.
    if (drmdisplay_drm_buf_fifo_push_start(&s.d, &out, kBytes, kW, kH, int(FOURCC_NV12)) >= 0) {
      std::memcpy(out, pic.data(), kBytes);
      drmdisplay_drm_buf_fifo_push_end(&s.d);
    }
    drmdisplay_updateImage(&s.d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

void BM_MemcpyRotating(benchmark::State& state) {
  // 120 buffers of 3 110 400 bytes are about 373 MB; filling them with zeros here faults their
  // pages in before timing starts.
  std::vector<std::vector<char>> slots(120, std::vector<char>(kBytes, 0));
  auto pic = grey_nv12(kW, kH, 90);
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(slots[i++ % slots.size()].data(), pic.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

BENCHMARK(BM_PushAndShow);
BENCHMARK(BM_ReserveCopyAndShow);
BENCHMARK(BM_MemcpyRotating);

// The copying push and display step beside memcpy into 120 rotating buffers,
// in turn, round after round.
void interleavedPushBesideMemcpy() {
  SimDisplay s;
  if (s.setUp() != 1) return;
  prefault(s);
  auto pic = grey_nv12(kW, kH, 90);
  std::vector<std::vector<char>> slots(120, std::vector<char>(kBytes, 0));
  size_t i = 0;
  const InterleavedResult res = runInterleaved(
      [&] {
        drmdisplay_drm_buf_fifo_push(&s.d, pic.data(), kBytes, kW, kH, int(FOURCC_NV12));
        drmdisplay_updateImage(&s.d);
      },
      [&] {
        std::memcpy(slots[i++ % slots.size()].data(), pic.data(), kBytes);
        benchmark::ClobberMemory();
      },
      41, 60);
  printInterleaved("copying push and display step", "memcpy", res);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Each pair names the measured benchmark first and its reference second; the names must match
  // the registered functions.
  RatioReporter reporter({{"BM_PushAndShow", "BM_MemcpyRotating"}, {"BM_ReserveCopyAndShow", "BM_MemcpyRotating"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  interleavedPushBesideMemcpy();
  return 0;
}
