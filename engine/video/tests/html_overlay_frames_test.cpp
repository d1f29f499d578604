// The overlay's frame hand-over without WebKit: four pinned buffers between
// the export (rx_thread) and tx_thread, and the shared-memory read-back.
#include <gtest/gtest.h>
#include <wayland-server-protocol.h>

#include <chrono>
#include <thread>
#include <vector>

#include "html_overlay.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fills a frame with one byte value, as a fake exporter's read-back.
std::function<void(uint8_t*)> fill(uint8_t value) {
  // Only byte 0 is written, so the tests identify the export that filled a buffer by looking at
  // its first element alone.
  return [value](uint8_t* rgba) { rgba[0] = value; };
}

// Buffers are used in strict rotation. When the buffer next in turn is still held, the export
// gives up after a bounded wait and the turn does not move on.
TEST(HtmlOverlayFrames, FifthExportWithTxStalledWaitsDropsAndTheNextRetriesTheSameBuffer) {
  HTMLOverlay overlay;  // no threads: nothing takes the queued frames
  HTMLOverlay::Context& ctx = overlay.context();
  ctx.initialize();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(overlay.nextIndex(), i);
    ASSERT_TRUE(overlay.storeFrame(fill(uint8_t(10 + i))));
  }
  ASSERT_EQ(ctx.frames.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ctx.frames[i].index, i);
    EXPECT_EQ(ctx.frames[i].buffer, ctx.buffers[i]);
    EXPECT_EQ(ctx.buffers[i][0], 10 + i);
    EXPECT_TRUE(ctx.in_use[i].load());
  }

  testing::internal::CaptureStdout();
  const auto before = Clock::now();
  bool read = false;
  // The callback only records that it ran. It must stay uncalled on a time-out, because the buffer
  // it would write into still belongs to a queued frame.
  EXPECT_FALSE(overlay.storeFrame([&read](uint8_t*) { read = true; }));
  const auto took = Clock::now() - before;
  EXPECT_NE(testing::internal::GetCapturedStdout().find("push frame failed\n"), std::string::npos);
  // The lower bound proves that the export really waited for the buffer. The extra 500 ms above it
  // allows for scheduling delay.
  EXPECT_GE(took, std::chrono::milliseconds(HTMLOverlay::kHeldBufferWaitMs));
  EXPECT_LT(took, std::chrono::milliseconds(HTMLOverlay::kHeldBufferWaitMs + 500));
  EXPECT_FALSE(read);
  EXPECT_EQ(ctx.frames.size(), 4u);
  // The index wrapped from 3 to 0 after the fourth export, and the failed fifth one left it there.
  EXPECT_EQ(overlay.nextIndex(), 0);

  // tx_thread lets go of buffer 1 only: the next export still waits for buffer 0.
  ctx.in_use[1].store(false);
  // Buffer 1 is free but it is buffer 0's turn, so nothing is stored and buffer 1 keeps its 11 (10
  // + 1).
  EXPECT_FALSE(overlay.storeFrame(fill(99)));
  EXPECT_EQ(ctx.buffers[1][0], 11);
  ctx.in_use[0].store(false);
  // Emptied by hand, since no thread consumes the queue here. The retried frame is then the only
  // entry.
  ctx.frames.clear();
  ASSERT_TRUE(overlay.storeFrame(fill(50)));
  EXPECT_EQ(ctx.buffers[0][0], 50);
  ASSERT_EQ(ctx.frames.size(), 1u);
  EXPECT_EQ(ctx.frames[0].index, 0);
  EXPECT_EQ(overlay.nextIndex(), 1);
  ctx.finalize();
}

TEST(HtmlOverlayFrames, AnExportWaitingForItsBufferIsWokenWhenTxThreadLetsGo) {
  HTMLOverlay overlay;
  HTMLOverlay::Context& ctx = overlay.context();
  ctx.initialize();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(overlay.storeFrame(fill(uint8_t(10 + i))));
  // tx_thread converts the oldest frame a little later (the output is not
  // started, so only the buffer is let go).
  std::thread tx([&overlay] {
    // The delay lets the export below block first. If the release wins the race anyway, the export
    // finds buffer 0 free and the checks still hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    overlay.sendFrame(1000);
  });
  testing::internal::CaptureStdout();
  const auto before = Clock::now();
  // The 60 s limit is far above the 30 s bound checked below, so a missed wake-up can't pass as a
  // slow one.
  const bool stored = overlay.storeFrame(fill(77), 60000);
  const auto took = Clock::now() - before;
  // Joined before the queue is inspected, because sendFrame changes it from the other thread.
  tx.join();
  EXPECT_TRUE(stored) << "the frame waits for its buffer instead of being dropped";
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("push frame failed"), std::string::npos);
  EXPECT_LT(took, std::chrono::seconds(30)) << "woken by the release, not by the end of the wait";
  EXPECT_EQ(ctx.buffers[0][0], 77);
  EXPECT_EQ(ctx.frames.back().index, 0);
  EXPECT_EQ(overlay.nextIndex(), 1);
  ctx.finalize();
}

// The true result means that a frame was taken from the queue, not that it reached the output.
TEST(HtmlOverlayFrames, SendFrameReleasesTheBufferEvenWithoutAnOutput) {
  HTMLOverlay overlay;
  HTMLOverlay::Context& ctx = overlay.context();
  ctx.initialize();
  EXPECT_FALSE(overlay.sendFrame(10));  // nothing queued
  ASSERT_TRUE(overlay.storeFrame(fill(1)));
  ASSERT_TRUE(overlay.storeFrame(fill(2)));
  // The HDMI output is not started: the reservation fails and the frame is lost.
  EXPECT_TRUE(overlay.sendFrame(10));
  // Each call handles one frame, oldest first, so buffer 1 stays held until the second call.
  EXPECT_FALSE(ctx.in_use[0].load());
  EXPECT_TRUE(ctx.in_use[1].load());
  EXPECT_TRUE(overlay.sendFrame(10));
  EXPECT_FALSE(ctx.in_use[1].load());
  EXPECT_TRUE(ctx.frames.empty());
  ctx.finalize();
}

struct ShmCase {
  // Becomes part of the gtest test name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  int width, height, stride;
  uint32_t format;
  bool accepted;
};

class ShmReadBack : public testing::TestWithParam<ShmCase> {};

TEST_P(ShmReadBack, CopiesArgbRowsTopDownAsRgba) {
  const ShmCase& c = GetParam();
  // The 64 spare bytes matter for short_stride: its bottom right pixel starts at 719 * 5116 + 1279
  // * 4 = 720 * 5116, just past the last row.
  std::vector<uint8_t> shm(size_t(c.stride) * c.height + 64, 0xEE);
  // A distinct B, G, R, A per corner pixel.
  auto at = [&](int x, int y) { return &shm[size_t(y) * c.stride + size_t(x) * 4]; };
  const int right = c.width - 1, bottom = c.height - 1;
  const uint8_t bgra[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  const int xy[4][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
  for (int i = 0; i < 4; ++i) std::copy(bgra[i], bgra[i] + 4, at(xy[i][0], xy[i][1]));
  std::vector<uint8_t> rgba(HTMLOverlay::kFrameBytes, 0);
  EXPECT_EQ(HTMLOverlay::readShmFrame(shm.data(), c.width, c.height, c.stride, c.format, rgba.data()), c.accepted);
  if (!c.accepted) return;
  for (int i = 0; i < 4; ++i) {
    // Output rows are packed at kWidth pixels whatever the source stride, so padding must not be
    // carried over.
    const uint8_t* p = &rgba[(size_t(xy[i][1]) * HTMLOverlay::kWidth + xy[i][0]) * 4];
    // The first corner's bytes 1, 2, 3, 4 have to come out as 3, 2, 1, 4.
    EXPECT_EQ(p[0], bgra[i][2]) << i;  // R
    EXPECT_EQ(p[1], bgra[i][1]) << i;  // G
    EXPECT_EQ(p[2], bgra[i][0]) << i;  // B
    // The xrgb case expects its fourth byte copied unchanged too, not forced to opaque.
    EXPECT_EQ(p[3], bgra[i][3]) << i;  // A
  }
}

// A full row takes 1280 * 4 = 5120 bytes: 5184 adds 64 bytes of padding and is accepted, while
// 5116 is one pixel short and is refused.
INSTANTIATE_TEST_SUITE_P(HtmlOverlayFrames, ShmReadBack,
                         testing::Values(ShmCase{"argb", 1280, 720, 5120, WL_SHM_FORMAT_ARGB8888, true},
                                         ShmCase{"xrgb", 1280, 720, 5120, WL_SHM_FORMAT_XRGB8888, true},
                                         ShmCase{"padded_rows", 1280, 720, 5184, WL_SHM_FORMAT_ARGB8888, true},
                                         ShmCase{"other_size", 1920, 1080, 7680, WL_SHM_FORMAT_ARGB8888, false},
                                         ShmCase{"short_stride", 1280, 720, 5116, WL_SHM_FORMAT_ARGB8888, false},
                                         ShmCase{"rgb565", 1280, 720, 5120, WL_SHM_FORMAT_RGB565, false}),
                         [](const testing::TestParamInfo<ShmCase>& i) { return std::string(i.param.name); });

}  // namespace
