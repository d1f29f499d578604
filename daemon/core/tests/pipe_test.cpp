#include <gtest/gtest.h>

#include "pipe.h"

TEST(Pipe, HoldsOneLessThanItsBufferAndRefusesTheRest) {
  static uint8_t buffer[4096];
  _Pipe_t ring;
  pipe_init(&ring, buffer, sizeof buffer);
  for (int i = 0; i < 4095; ++i) ASSERT_EQ(pipe_write(&ring, uint8_t(i)), 1) << i;
  EXPECT_TRUE(pipe_isFull(&ring));
  testing::internal::CaptureStdout();
  EXPECT_EQ(pipe_write(&ring, 0xAA), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pipe_write error 1\n");
  uint8_t byte = 0;
  ASSERT_EQ(pipe_read(&ring, &byte), 1);
  EXPECT_EQ(byte, 0);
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
    for (int i = 0; i < round % 6 + 1; ++i) ASSERT_EQ(pipe_write(&ring, next_in++), 1);
    while (pipe_read(&ring, &byte)) ASSERT_EQ(byte, next_out++);
  }
  EXPECT_EQ(next_in, next_out);
}
