// One producer pushes sequence-stamped, checksummed frames (copying and
// two-step pushes in turn); one consumer pops them and checks every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "fourcc.h"
#include "video_buf_fifo.h"

namespace {
constexpr int kFrames = 20000;
constexpr int kBytes = 4096;

// The product wraps modulo 2^32, which is defined for unsigned values. Each byte is mixed in
// before the multiply, so the result depends on byte order as well as content.
uint32_t checksum(const unsigned char* p, int n) {
  uint32_t sum = 2166136261u;
  for (int i = 0; i < n; ++i) sum = (sum ^ p[i]) * 16777619u;
  return sum;
}

// Frame i: its number, then bytes derived from it, then their checksum.
void makeFrame(unsigned char* p, uint32_t i) {
  memcpy(p, &i, 4);
  // Only the low byte is kept: frame 1 starts with 135 at k = 4, frame 2 with 10, so bytes left
  // from a neighbouring frame do not match.
  for (int k = 4; k < kBytes - 4; ++k) p[k] = static_cast<unsigned char>(i * 131 + k);
  const uint32_t sum = checksum(p, kBytes - 4);
  memcpy(p + kBytes - 4, &sum, 4);
}

// The number catches lost, repeated or reordered frames; the checksum catches a frame mixed from
// two writes.
bool frameIntact(const unsigned char* p, uint32_t expected) {
  uint32_t number, sum;
  memcpy(&number, p, 4);
  memcpy(&sum, p + kBytes - 4, 4);
  return number == expected && sum == checksum(p, kBytes - 4);
}
}  // namespace

TEST(FrameRingStress, EveryFrameArrivesWholeAndInOrder) {
  auto ring = std::make_unique<_video_buf_fifo>();
  video_buf_fifo_init(ring.get());
  std::thread producer([&] {
    unsigned char local[kBytes];
    // The number advances only after a successful push, so a full ring means a retry of the same
    // frame, not a gap.
    for (uint32_t i = 0; i < kFrames;) {
      if (i % 2) {
        makeFrame(local, i);
        if (video_buf_fifo_push(ring.get(), local, kBytes, 64, 32, FOURCC_NV12, false) >= 0)
          ++i;
        else
          std::this_thread::yield();
      } else {
        unsigned char* data = nullptr;
        if (video_buf_fifo_push_start_v2(ring.get(), &data, kBytes, 64, 32, FOURCC_NV12) >= 0) {
          // The frame is built directly in the slot, so it must be finished before push_end
          // commits it to the consumer.
          makeFrame(data, i);
          video_buf_fifo_push_end(ring.get());
          ++i;
        } else {
          std::this_thread::yield();
        }
      }
    }
  });
  int bad = 0;
  for (uint32_t expected = 0; expected < kFrames;) {
    if (video_buf_fifo_pop_start(ring.get()) < 0) {
      std::this_thread::yield();
      continue;
    }
    _video_buf_header* h = video_buf_fifo_get_cur_buf(ring.get());
    // The payload starts right behind the header. After one lost frame every later number would be
    // ahead of expected, so the count of bad frames grows quickly.
    if (h->length != kBytes || !frameIntact(reinterpret_cast<unsigned char*>(h + 1), expected)) ++bad;
    video_buf_fifo_pop_end(ring.get());
    ++expected;
  }
  // The producer uses the ring by reference and must end before the ring is destroyed.
  producer.join();
  EXPECT_EQ(bad, 0);
}
