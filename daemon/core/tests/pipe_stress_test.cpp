// One producer and one consumer hammer a small ring: every byte must arrive,
// in order. Run under ThreadSanitizer, which also checks the ordering of the
// position updates.
#include <gtest/gtest.h>

#include <thread>

#include "pipe.h"

namespace {

// A pseudo-random byte stream, so reordering or loss cannot line up by chance.
uint8_t streamByte(uint64_t i) { return uint8_t((i * 2654435761u) >> 13); }

struct Ring {
  Ring() { pipe_init(&ring, buffer, sizeof buffer); }
  uint8_t buffer[4096];
  _Pipe_t ring;
};

// Writes the first `count` bytes of the stream on a thread of its own.
std::thread produce(_Pipe_t& ring, uint64_t count) {
  return std::thread([&ring, count] {
    for (uint64_t i = 0; i < count;) {
      // A full ring prints on every refused byte, so wait for room first.
      if (pipe_isFull(&ring)) {
        std::this_thread::yield();
        continue;
      }
      ASSERT_EQ(pipe_write(&ring, streamByte(i)), 1);
      ++i;
    }
  });
}

}  // namespace

TEST(PipeStress, HundredMillionBytesArriveInOrder) {
  constexpr uint64_t kBytes = 100000000;
  Ring r;
  std::thread producer = produce(r.ring, kBytes);
  uint64_t received = 0, mismatches = 0;
  uint8_t byte;
  while (received < kBytes) {
    if (pipe_read(&r.ring, &byte)) {
      if (byte != streamByte(received)) ++mismatches;
      ++received;
    } else {
      std::this_thread::yield();  // an empty ring: the producer's turn, not a spin through its time
    }
  }
  producer.join();
  EXPECT_EQ(mismatches, 0u);
  EXPECT_TRUE(pipe_isEmpty(&r.ring));
}

// The same with bulk reads of varying size on the consumer's side.
TEST(PipeStress, BulkReadsTakeEveryByteInOrder) {
  constexpr uint64_t kBytes = 2000000;
  Ring r;
  std::thread producer = produce(r.ring, kBytes);
  uint64_t received = 0, mismatches = 0;
  uint8_t bytes[1500];
  int max = 1;
  while (received < kBytes) {
    max = max % 1499 + 1;  // 1 to 1499 bytes a read
    const int n = pipe_readMany(&r.ring, bytes, max);
    for (int k = 0; k < n; ++k, ++received)
      if (bytes[k] != streamByte(received)) ++mismatches;
  }
  producer.join();
  EXPECT_EQ(mismatches, 0u);
  EXPECT_TRUE(pipe_isEmpty(&r.ring));
}
