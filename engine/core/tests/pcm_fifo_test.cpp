/*
 * Checks a byte ring whose put and get move as much as they can and return that amount, without
 * waiting. Fixed cases cover partial puts, data that crosses the end, reset, null and empty input,
 * and the rounding of the size. A longer random run compares the ring with a deque after each
 * step, starting its counters at values near the limits of 32 bits.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "pcm_fifo.h"

namespace {
struct FifoDeleter {
  void operator()(_fifo* f) const { fifo_free(f); }
};
using Fifo = std::unique_ptr<_fifo, FifoDeleter>;

// The values run upward from first and start over at 0 after 255, so a lost or swapped byte shows
// up in a comparison.
std::vector<unsigned char> counting(size_t n, unsigned char first = 0) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(first + i);
  return v;
}
}  // namespace

TEST(PcmFifo, SmallRingStoresWhatFits) {
  Fifo f(fifo_alloc(128));
  ASSERT_TRUE(f);
  const auto data = counting(50);
  EXPECT_EQ(fifo_put(f.get(), data.data(), 50), 50u);
  EXPECT_EQ(fifo_put(f.get(), data.data(), 50), 50u);
  // 100 of the 128 bytes are taken by now, so 28 of these 50 fit.
  EXPECT_EQ(fifo_put(f.get(), data.data(), 50), 28u);
  EXPECT_EQ(fifo_len(f.get()), 128u);
  std::vector<unsigned char> out(64);
  EXPECT_EQ(fifo_get(f.get(), out.data(), 48), 48u);
  // Reading 48 left 80 stored and 48 free, so two of the 50 bytes are turned away.
  EXPECT_EQ(fifo_put(f.get(), data.data(), 50), 48u);
  EXPECT_EQ(fifo_max_size(f.get()), 128u);
}

TEST(PcmFifo, PutAcrossTheEndComesBackInOrder) {
  Fifo f(fifo_alloc(64));
  std::vector<unsigned char> out(64);
  const auto skip = counting(40);
  // Putting and getting 40 bytes leaves the ring empty but moves its position to 40, so the next
  // put has to wrap.
  fifo_put(f.get(), skip.data(), 40);
  fifo_get(f.get(), out.data(), 40);
  const auto data = counting(50, 7);  // 24 bytes to the end, 26 from the start
  ASSERT_EQ(fifo_put(f.get(), data.data(), 50), 50u);
  ASSERT_EQ(fifo_get(f.get(), out.data(), 64), 50u);
  EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 50), data);
}

TEST(PcmFifo, ResetOfAFullRingEmptiesIt) {
  Fifo f(fifo_alloc(32));
  const auto data = counting(32);
  // The request of 40 is larger than the source array too, so the put may read no more than the 32
  // bytes it stores.
  ASSERT_EQ(fifo_put(f.get(), data.data(), 40), 32u);
  fifo_reset(f.get());
  EXPECT_EQ(fifo_len(f.get()), 0u);
  EXPECT_EQ(fifo_put(f.get(), data.data(), 32), 32u);
}

TEST(PcmFifo, EmptyAndFullNeitherWaitNorFail) {
  Fifo f(fifo_alloc(16));
  unsigned char byte = 1;
  EXPECT_EQ(fifo_get(f.get(), &byte, 1), 0u);
  EXPECT_EQ(fifo_get(f.get(), nullptr, 0), 0u);
  const auto data = counting(16);
  fifo_put(f.get(), data.data(), 16);
  EXPECT_EQ(fifo_put(f.get(), data.data(), 1), 0u);
  fifo_free(nullptr);
  EXPECT_EQ(fifo_put(nullptr, data.data(), 1), 0u);
  EXPECT_EQ(fifo_len(nullptr), 0u);
}

TEST(PcmFifo, SizeIsRoundedUpToAPowerOfTwo) {
  // The NDI receiver asks for 40960 bytes; masking with 40959 would scramble it.
  Fifo f(fifo_alloc(40960));
  ASSERT_TRUE(f);
  EXPECT_EQ(fifo_max_size(f.get()), 65536u);
  std::vector<unsigned char> data(30000), out(30000);
  std::mt19937 rng(7);
  // Ten rounds move 300000 bytes through 65536, so the data crosses the end of the ring four
  // times.
  for (int round = 0; round < 10; ++round) {
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    ASSERT_EQ(fifo_put(f.get(), data.data(), 30000), 30000u);
    ASSERT_EQ(fifo_get(f.get(), out.data(), 30000), 30000u);
    ASSERT_EQ(out, data) << round;
  }
  EXPECT_EQ(Fifo(fifo_alloc(0)), nullptr);
  // Rounding this size up would give 2 to the power of 32, which a 32-bit size cannot hold, so the
  // allocation is refused as it is for 0.
  EXPECT_EQ(Fifo(fifo_alloc(0x80000001u)), nullptr);
  EXPECT_EQ(fifo_max_size(Fifo(fifo_alloc(1)).get()), 1u);
}

// Random puts and gets against a deque, with the counters started at several
// points, including just before the 32-bit wrap.
class PcmFifoModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PcmFifoModel, BehavesLikeADeque) {
  Fifo f(fifo_alloc(256));
  // The counters run on freely and their difference is the fill level, so equal values mean an
  // empty ring wherever they start.
  f->in = GetParam();
  f->out = GetParam();
  std::deque<unsigned char> model;
  std::mt19937 rng(GetParam() ^ 0x5eed);
  unsigned char next = 0;
  std::vector<unsigned char> buf(400);
  for (int step = 0; step < 20000; ++step) {
    // Values up to 299 exceed the 256 bytes of the ring, so puts are cut short at times; buf has
    // room for the largest request.
    const uint32_t want = rng() % 300;
    if (rng() & 1) {
      for (uint32_t i = 0; i < want; ++i) buf[i] = next++;
      const uint32_t stored = fifo_put(f.get(), buf.data(), want);
      ASSERT_EQ(stored, std::min<uint32_t>(want, 256 - model.size()));
      model.insert(model.end(), buf.begin(), buf.begin() + stored);
      // Takes back the numbers of bytes that did not fit. With 300 wanted and 256 stored, next
      // steps back by 44, so the stream continues without a gap.
      next = static_cast<unsigned char>(next - (want - stored));
    } else {
      const uint32_t got = fifo_get(f.get(), buf.data(), want);
      ASSERT_EQ(got, std::min<uint32_t>(want, model.size()));
      for (uint32_t i = 0; i < got; ++i) {
        ASSERT_EQ(buf[i], model.front()) << step;
        model.pop_front();
      }
    }
    ASSERT_EQ(fifo_len(f.get()), model.size());
  }
}

// 0xFFFFFF00 wraps after 256 bytes and 0xFFFFFFFF after one; 0x7FFFFFF0 crosses the sign bit after
// 16.
INSTANTIATE_TEST_SUITE_P(Starts, PcmFifoModel, ::testing::Values(0u, 0xFFFFFF00u, 0xFFFFFFFFu, 0x7FFFFFF0u));
