/*
 * Drives the byte ring of pipe.h through its write, read and bulk read calls, each test on its own
 * buffer and ring. pipe_init ties the two together and has to come first. A ring over n bytes
 * holds n - 1, so the tests fill to that mark, expect the next write to be refused, and read
 * everything back in order.
 */
#include <gtest/gtest.h>

#include "pipe.h"

#include <vector>

TEST(Pipe, HoldsOneLessThanItsBufferAndRefusesTheRest) {
  static uint8_t buffer[4096];
  _Pipe_t ring;
  pipe_init(&ring, buffer, sizeof buffer);
  // The stored value wraps at 256, so the last byte written, for i = 4094, is 254.
  for (int i = 0; i < 4095; ++i) ASSERT_EQ(pipe_write(&ring, uint8_t(i)), 1) << i;
  EXPECT_TRUE(pipe_isFull(&ring));
  testing::internal::CaptureStdout();
  EXPECT_EQ(pipe_write(&ring, 0xAA), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pipe_write error 1\n");
  uint8_t byte = 0;
  ASSERT_EQ(pipe_read(&ring, &byte), 1);
  EXPECT_EQ(byte, 0);
  // One read frees one place, so 0xAB fits and 0xAC is refused. The printed number goes on to 2:
  // the successful write between does not restart it.
  EXPECT_EQ(pipe_write(&ring, 0xAB), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(pipe_write(&ring, 0xAC), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pipe_write error 2\n");
  for (int i = 1; i < 4095; ++i) {
    ASSERT_EQ(pipe_read(&ring, &byte), 1);
    ASSERT_EQ(byte, uint8_t(i));
  }
  ASSERT_EQ(pipe_read(&ring, &byte), 1);
  EXPECT_EQ(byte, 0xAB);
  EXPECT_TRUE(pipe_isEmpty(&ring));
}

TEST(Pipe, EmptyReadGivesZeroAnd255) {
  uint8_t buffer[8];
  _Pipe_t ring;
  pipe_init(&ring, buffer, sizeof buffer);
  uint8_t byte = 7;
  EXPECT_EQ(pipe_read(&ring, &byte), 0);
  EXPECT_EQ(byte, 255);
  EXPECT_TRUE(pipe_isEmpty(&ring));
  EXPECT_FALSE(pipe_isFull(&ring));
}

TEST(Pipe, KeepsOrderAcrossManyWraps) {
  uint8_t buffer[7];
  _Pipe_t ring;
  pipe_init(&ring, buffer, sizeof buffer);
  uint8_t next_in = 0, next_out = 0, byte;
  for (int round = 0; round < 1000; ++round) {
    // Writes 1 to 6 bytes a round; 6 is all a 7-byte buffer holds, so none may be refused.
    for (int i = 0; i < round % 6 + 1; ++i) ASSERT_EQ(pipe_write(&ring, next_in++), 1);
    while (pipe_read(&ring, &byte)) ASSERT_EQ(byte, next_out++);
  }
  EXPECT_EQ(next_in, next_out);
}

// Bulk reads: the bytes in order across the buffer's end, never more than
// asked or than are there.
TEST(Pipe, ReadManyTakesWrappedBytesInOrder) {
  uint8_t buffer[8];
  _Pipe_t ring;
  pipe_init(&ring, buffer, sizeof buffer);
  uint8_t out[8] = {};
  for (int i = 0; i < 6; ++i) pipe_write(&ring, uint8_t(i));
  EXPECT_EQ(pipe_readMany(&ring, out, 4), 4);
  for (int i = 6; i < 11; ++i) pipe_write(&ring, uint8_t(i));  // wraps: 4, 5 at the end, 6-10 from the start
  // 2 bytes left and 5 new make 7, although 8 are asked for.
  EXPECT_EQ(pipe_readMany(&ring, out, 8), 7);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(pipe_readMany(&ring, out, 8), 0);
  EXPECT_TRUE(pipe_isEmpty(&ring));
  pipe_write(&ring, 11);
  EXPECT_EQ(pipe_readMany(&ring, out, 0), 0);
  EXPECT_EQ(pipe_readMany(&ring, out, 1), 1);
  EXPECT_EQ(out[0], 11);
}
