// One producer and one consumer move a numbered byte stream through a small
// ring; every byte must arrive once and in order.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pcm_fifo.h"

TEST(PcmFifoStress, ProducerAndConsumerKeepTheStreamIntact) {
  _fifo* f = fifo_alloc(4096);
  ASSERT_NE(f, nullptr);
  f->in = f->out = 0xFFFF0000u;  // cross the counter wrap on the way
  constexpr uint64_t kTotal = 8u << 20;
  std::thread producer([&] {
    std::vector<unsigned char> block(1500);
    uint64_t sent = 0;
    while (sent < kTotal) {
      const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(block.size(), kTotal - sent));
      for (uint32_t i = 0; i < want; ++i) block[i] = static_cast<unsigned char>((sent + i) * 31 >> 3);
      uint32_t done = 0;
      while (done < want) {
        if (fifo_len(f) == fifo_max_size(f)) {
          std::this_thread::yield();
          continue;
        }
        done += fifo_put(f, block.data() + done, want - done);
      }
      sent += want;
    }
  });
  std::vector<unsigned char> block(4096);
  uint64_t received = 0;
  bool intact = true;
  while (received < kTotal && intact) {
    if (fifo_len(f) < 1024 && kTotal - received >= 1024) {
      std::this_thread::yield();
      continue;
    }
    const uint32_t got = fifo_get(f, block.data(), 1024 + (received % 977));
    for (uint32_t i = 0; i < got; ++i) {
      if (block[i] != static_cast<unsigned char>((received + i) * 31 >> 3)) intact = false;
    }
    received += got;
  }
  producer.join();
  EXPECT_TRUE(intact);
  EXPECT_EQ(received, kTotal);
  fifo_free(f);
}
