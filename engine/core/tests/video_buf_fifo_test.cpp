/*
 * Checks the frame rings one call at a time on a single thread, so every returned slot index and
 * busy flag is predictable. A push copies a whole frame, or a start hands out the slot and an end
 * commits it; a pop start exposes the oldest frame and a pop end frees its slot. One slot stays
 * unused, so a ring of N holds N - 1 waiting frames. The same contract is checked for the ring
 * with built-in slots, the one over caller storage and copy_buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fourcc.h"
#include "video_buf_fifo.h"

// The blitter as the ring sees it: this test's own copy, so that the calls
// can be counted and checked.
namespace {
// Shared by all tests in the process, so a test that counts blits sets it to zero first.
int g_blits = 0;
}
// Copies the size computed from format and dimensions, not a length from the caller: a ring that
// passed on a picture larger than its source or slot would overrun memory here. Refused calls are
// not counted.
int rkrga_simple_copy_image(void* src, void* dst, int width, int height, uint32_t format) {
  const uint64_t bytes = video_picture_bytes(format, width, height);
  if (!src || !dst || bytes == 0) return -1;
  ++g_blits;
  memcpy(dst, src, bytes);
  return 1;
}

namespace {
std::unique_ptr<_video_buf_fifo> makeRing() {
  auto ring = std::make_unique<_video_buf_fifo>();
  video_buf_fifo_init(ring.get());
  return ring;
}

// The bytes wrap at 256, and as 7 is odd, 256 consecutive bytes all differ, so a shifted copy is
// noticed.
std::vector<unsigned char> frame(size_t n, unsigned char seed) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(seed + i * 7);
  return v;
}
}  // namespace

// Five slots with one kept free: pushes land in 0 to 3, the fifth is refused, and one pop makes
// room for slot 4.
TEST(FrameRing, HoldsFourFramesAndRefusesTheFifth) {
  auto ring = makeRing();
  const auto data = frame(1000, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(video_buf_fifo_push(ring.get(), data.data(), 1000, 10, 10, FOURCC_NV12, false), i);
  EXPECT_EQ(video_buf_fifo_push(ring.get(), data.data(), 1000, 10, 10, FOURCC_NV12, false), -1);
  // A refused push must release the busy flag, or every later push would be turned away.
  EXPECT_EQ(ring->push_busy.load(), 0);
  ASSERT_EQ(video_buf_fifo_pop_start(ring.get()), 0);
  video_buf_fifo_pop_end(ring.get());
  EXPECT_EQ(video_buf_fifo_push(ring.get(), data.data(), 1000, 10, 10, FOURCC_NV12, false), 4);
}

// A fresh ring has last_popped at 5, one past the slot indices 0 to 4. The pop end without a
// started pop must leave both it and the read count alone.
TEST(FrameRing, PopOnAFreshRingAndPopEndAfterItChangeNothing) {
  auto ring = makeRing();
  EXPECT_EQ(video_buf_fifo_pop_start(ring.get()), -1);
  EXPECT_EQ(ring->pop_busy.load(), 0);
  video_buf_fifo_pop_end(ring.get());
  EXPECT_EQ(ring->read.load(), 0u);
  EXPECT_EQ(ring->last_popped, 5u);
}

TEST(FrameRing, SecondPopStartWhileBusyIsRefused) {
  auto ring = makeRing();
  const auto data = frame(64, 2);
  video_buf_fifo_push(ring.get(), data.data(), 64, 8, 8, FOURCC_RGB3, false);
  video_buf_fifo_push(ring.get(), data.data(), 64, 8, 8, FOURCC_RGB3, false);
  EXPECT_EQ(video_buf_fifo_pop_start(ring.get()), 0);
  // A second frame is waiting, so this refusal comes from the unfinished pop and not from an empty
  // ring.
  EXPECT_EQ(video_buf_fifo_pop_start(ring.get()), -1);
  video_buf_fifo_pop_end(ring.get());
  EXPECT_EQ(video_buf_fifo_pop_start(ring.get()), 1);
}

// The length fits the picture: 40 x 25 pixels at 3 bytes make 3000. After the pop end the slot's
// length reads 0.
TEST(FrameRing, PoppedFrameComesBackWithItsHeaderAndTheSlotEmpties) {
  auto ring = makeRing();
  const auto data = frame(3000, 3);
  ASSERT_EQ(video_buf_fifo_push(ring.get(), data.data(), 3000, 40, 25, FOURCC_RGB3, false), 0);
  ASSERT_EQ(video_buf_fifo_pop_start(ring.get()), 0);
  _video_buf_header* h = video_buf_fifo_get_cur_buf(ring.get());
  EXPECT_EQ(h->fourcc, FOURCC_RGB3);
  EXPECT_EQ(h->width, 40u);
  EXPECT_EQ(h->height, 25u);
  EXPECT_EQ(h->length, 3000u);
  EXPECT_EQ(0, memcmp(reinterpret_cast<unsigned char*>(h + 1), data.data(), 3000));
  video_buf_fifo_pop_end(ring.get());
  EXPECT_EQ(ring->slot[0].header.length, 0u);
  EXPECT_EQ(video_buf_fifo_pop_start(ring.get()), -1);
}

// One invalid push; each row of the table breaks a single argument so that a failure points at one
// check.
struct BadPush {
  const char* what;
  bool null_source;
  int length, width, height;
  uint32_t fourcc;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BadPush.
void PrintTo(const BadPush& c, std::ostream* os) { *os << c.what; }

class FrameRingRefusal : public ::testing::TestWithParam<BadPush> {};

TEST_P(FrameRingRefusal, LeavesTheRingUnchanged) {
  const BadPush& c = GetParam();
  auto ring = makeRing();
  // Static, so the slot-sized buffer is built once for all rows. It is one byte longer than a
  // slot, so even the oversized row names memory that exists.
  static std::vector<unsigned char> big(VIDEO_BUF_FIFO_SLOT_BYTES + 1, 0xAB);
  const void* src = c.null_source ? nullptr : big.data();
  EXPECT_EQ(video_buf_fifo_push(ring.get(), src, c.length, c.width, c.height, c.fourcc, false), -1) << c.what;
  unsigned char* out = nullptr;
  // The two-step push takes no source pointer, so the null source row does not apply to it.
  if (!c.null_source) {
    EXPECT_EQ(video_buf_fifo_push_start_v2(ring.get(), &out, c.length, c.width, c.height, c.fourcc), -1) << c.what;
  }
  EXPECT_EQ(ring->write.load(), 0u);
  EXPECT_EQ(ring->push_busy.load(), 0);
  // Slot 0 is returned, which shows that the refusals used up no slot.
  EXPECT_EQ(video_buf_fifo_push(ring.get(), big.data(), 16, 4, 4, FOURCC_NV12, false), 0);  // still usable
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameRingRefusal,
    ::testing::Values(BadPush{"null source", true, 16, 4, 4, FOURCC_NV12}, BadPush{"zero length", false, 0, 4, 4, FOURCC_NV12},
                      BadPush{"negative length", false, -5, 4, 4, FOURCC_NV12},
                      BadPush{"zero width", false, 16, 0, 4, FOURCC_NV12},
                      BadPush{"zero height", false, 16, 4, 0, FOURCC_NV12}, BadPush{"no fourcc", false, 16, 4, 4, 0},
                      BadPush{"one byte over the slot", false, int(VIDEO_BUF_FIFO_SLOT_BYTES) + 1, 1920, 1080,
                              FOURCC_RGB3}));

TEST(FrameRing, NullRingIsRefusedEverywhere) {
  const unsigned char byte = 0;
  EXPECT_EQ(video_buf_fifo_push(nullptr, &byte, 1, 1, 1, FOURCC_NV12, false), -1);
  EXPECT_EQ(video_buf_fifo_push_start(nullptr), nullptr);
  EXPECT_EQ(video_buf_fifo_pop_start(nullptr), -1);
  // The end calls return nothing; getting past them without a crash is the check.
  video_buf_fifo_push_end(nullptr);
  video_buf_fifo_pop_end(nullptr);
}

// An encoded unit's length is unrelated to its dimensions: 777 bytes here for 1920 x 1080. It
// therefore has to be copied by length even though the last argument asks for the blitter.
TEST(FrameRing, EncodedUnitsAreCopiedAsBytesEvenWithTheBlitter) {
  auto ring = makeRing();
  const auto unit = frame(777, 9);
  g_blits = 0;
  ASSERT_EQ(video_buf_fifo_push(ring.get(), unit.data(), 777, 1920, 1080, FOURCC_H264, true), 0);
  EXPECT_EQ(g_blits, 0);
  EXPECT_EQ(0, memcmp(ring->slot[0].data, unit.data(), 777));
}

TEST(FrameRing, RawFramesGoThroughTheBlitterWhenAsked) {
  auto ring = makeRing();
  // NV12 takes one and a half bytes a pixel: 64 x 48 x 3 / 2 = 4608.
  const auto picture = frame(64 * 48 * 3 / 2, 4);
  g_blits = 0;
  ASSERT_EQ(video_buf_fifo_push(ring.get(), picture.data(), int(picture.size()), 64, 48, FOURCC_NV12, true), 0);
  EXPECT_EQ(g_blits, 1);
  EXPECT_EQ(0, memcmp(ring->slot[0].data, picture.data(), picture.size()));
  // A picture the blitter would write past the slot is refused before it runs.
  EXPECT_EQ(video_buf_fifo_push(ring.get(), picture.data(), 16, 1920, 1080, FOURCC_BGR4, true), -1);
  // Still one, so the refusal came before the blitter was called and not from its return value.
  EXPECT_EQ(g_blits, 1);
  // So is one larger than the source the length describes.
  const auto half = frame(64 * 48 * 3 / 4, 5);
  // The source holds 2304 bytes but the picture needs 4608, so a blit would read past its end.
  EXPECT_EQ(video_buf_fifo_push(ring.get(), half.data(), int(half.size()), 64, 48, FOURCC_NV12, true), -1);
  EXPECT_EQ(g_blits, 1);
  // Slot 1 follows slot 0 directly: the two refused pushes left the write position where it was.
  EXPECT_EQ(video_buf_fifo_push(ring.get(), picture.data(), int(picture.size()), 64, 48, FOURCC_NV12, true), 1);
}

// With push_start the caller fills in the header itself; push_start_v2 takes the header values as
// arguments and hands out the data pointer. Both are committed by the same push_end.
TEST(FrameRing, TwoStepPushes) {
  auto ring = makeRing();
  _video_buf_header* h = video_buf_fifo_push_start(ring.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(video_buf_fifo_push_start(ring.get()), nullptr);  // busy
  *h = {FOURCC_NV12, 2, 2, 6};
  memcpy(h + 1, "abcdef", 6);
  EXPECT_EQ(video_buf_fifo_pop_start(ring.get()), -1);  // not committed yet
  video_buf_fifo_push_end(ring.get());

  unsigned char* data = nullptr;
  ASSERT_EQ(video_buf_fifo_push_start_v2(ring.get(), &data, 4, 2, 1, FOURCC_YUYV), 1);
  // The pointer leads into the ring's own slot, so the bytes written next need no further copy.
  EXPECT_EQ(data, ring->slot[1].data);
  memcpy(data, "wxyz", 4);
  video_buf_fifo_push_end(ring.get());
  video_buf_fifo_push_end(ring.get());  // a second end commits nothing
  // Two commits for three push_end calls. An extra count would offer the consumer a slot nobody
  // filled.
  EXPECT_EQ(ring->write.load(), 2u);

  ASSERT_EQ(video_buf_fifo_pop_start(ring.get()), 0);
  EXPECT_EQ(0, memcmp(video_buf_fifo_get_cur_buf(ring.get()) + 1, "abcdef", 6));
  video_buf_fifo_pop_end(ring.get());
  ASSERT_EQ(video_buf_fifo_pop_start(ring.get()), 1);
  EXPECT_EQ(video_buf_fifo_get_cur_buf(ring.get())->fourcc, FOURCC_YUYV);
  EXPECT_EQ(0, memcmp(video_buf_fifo_get_cur_buf(ring.get()) + 1, "wxyz", 4));
  video_buf_fifo_pop_end(ring.get());
}

TEST(FrameRing, CountsBeyondThirtyOneBitsKeepTheSlotOrder) {
  auto ring = makeRing();
  // As after years of running: the counts pass 2^31 and 2^32.
  const uint64_t start = (uint64_t(1) << 32) - 7;
  // Equal counts mean an empty ring, so both have to be moved together.
  ring->write = start;
  ring->read = start;
  const auto data = frame(32, 5);
  // The slot is the count modulo 5, here 4294967289 % 5 = 4. After seven pushes the count is 2^32
  // and the slot 1; a 32-bit count would have wrapped to 0 and picked slot 0, breaking the order.
  int expected = int(start % 5);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(video_buf_fifo_push(ring.get(), data.data(), 32, 4, 4, FOURCC_NV12, false), expected) << i;
    ASSERT_EQ(video_buf_fifo_pop_start(ring.get()), expected) << i;
    video_buf_fifo_pop_end(ring.get());
    expected = (expected + 1) % 5;
  }
}

namespace {
std::vector<std::vector<unsigned char>> g_storage;
// Called by the init to attach memory to each slot; user points to the caller's call counter. The
// slots hold raw pointers into one global store, which the next call refills, so only the ring
// filled last can rely on it.
void fillSlots(_video_buf_fifo_v3* ring, void* user) {
  ++*static_cast<int*>(user);
  g_storage.assign(size_t(ring->slot_count), std::vector<unsigned char>(100));
  for (int i = 0; i < ring->slot_count; ++i) {
    ring->slot[i].data = g_storage[size_t(i)].data();
    ring->slot[i].capacity = 100;
  }
}
}  // namespace

// Four slots hold three waiting frames. Unlike the first ring, the current buffer here is a
// descriptor with a data pointer, not a header followed by the payload.
TEST(FrameRingV3, RunsOverCallerStorage) {
  _video_buf_fifo_v3 ring;
  int calls = 0;
  ASSERT_EQ(video_buf_fifo_v3_init(&ring, 4, &calls, fillSlots), 1);
  EXPECT_EQ(calls, 1);
  const auto data = frame(100, 6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(video_buf_fifo_v3_push(&ring, data.data(), 100, 10, 5, FOURCC_NV12, false), i);
  EXPECT_EQ(video_buf_fifo_v3_push(&ring, data.data(), 100, 10, 5, FOURCC_NV12, false), -1);  // N - 1 wait
  ASSERT_EQ(video_buf_fifo_v3_pop_start(&ring), 0);
  EXPECT_EQ(0, memcmp(video_buf_fifo_v3_get_cur_buf(&ring)->data, data.data(), 100));
  video_buf_fifo_v3_pop_end(&ring);
  EXPECT_EQ(ring.slot[0].length, 0u);
  video_buf_fifo_v3_uninit(&ring);
  // The uninit drops the slot count and the pointers, so a later push is refused and does not
  // write into storage the caller may have released. The storage itself stays with the caller.
  EXPECT_EQ(ring.slot_count, 0);
  EXPECT_EQ(ring.slot[0].data, nullptr);
  EXPECT_EQ(video_buf_fifo_v3_push(&ring, data.data(), 100, 10, 5, FOURCC_NV12, false), -1);
}

TEST(FrameRingV3, OversizedOrStoragelessPushesAreRefused) {
  _video_buf_fifo_v3 ring;
  int calls = 0;
  ASSERT_EQ(video_buf_fifo_v3_init(&ring, 4, &calls, fillSlots), 1);
  unsigned char* out = nullptr;
  const auto data = frame(101, 7);
  // One byte over the 100 that fillSlots gave as capacity. The limit belongs to the slot, not to a
  // constant of the ring.
  EXPECT_EQ(video_buf_fifo_v3_push_start_v2(&ring, &out, 101, 10, 5, FOURCC_NV12), -1);
  EXPECT_EQ(video_buf_fifo_v3_push(&ring, data.data(), 101, 10, 5, FOURCC_NV12, false), -1);
  EXPECT_EQ(g_storage[1][0], 0);  // nothing written into the neighbour
  ASSERT_EQ(video_buf_fifo_v3_push_start_v2(&ring, &out, 100, 10, 5, FOURCC_NV12), 0);
  EXPECT_EQ(out, g_storage[0].data());
  video_buf_fifo_v3_push_end(&ring);

  _video_buf_fifo_v3 bare;
  // Without a callback the init still succeeds, but the slots have no memory, so even a one-byte
  // push must fail and release the busy flag.
  ASSERT_EQ(video_buf_fifo_v3_init(&bare, 3, nullptr, nullptr), 1);
  EXPECT_EQ(video_buf_fifo_v3_push_start_v2(&bare, &out, 1, 1, 1, FOURCC_NV12), -1);
  EXPECT_EQ(bare.push_busy.load(), 0);
  // With one slot kept free, a single-slot ring could hold no frame at all.
  EXPECT_EQ(video_buf_fifo_v3_init(&bare, 1, nullptr, nullptr), -1);
  EXPECT_EQ(video_buf_fifo_v3_init(&bare, VIDEO_BUF_FIFO_V3_MAX_SLOTS + 1, nullptr, nullptr), -1);
}

// Cancel ends a started push without committing it: the busy flag is released and the write
// position stays, so the next start gets slot 0 again.
TEST(FrameRingV3, CancelledPushLeavesNothingToPopAndTheSlotFree) {
  _video_buf_fifo_v3 ring;
  int calls = 0;
  ASSERT_EQ(video_buf_fifo_v3_init(&ring, 4, &calls, fillSlots), 1);
  unsigned char* out = nullptr;
  ASSERT_EQ(video_buf_fifo_v3_push_start_v2(&ring, &out, 100, 10, 5, FOURCC_NV12), 0);
  video_buf_fifo_v3_push_cancel(&ring);
  EXPECT_EQ(video_buf_fifo_v3_pop_start(&ring), -1) << "nothing was committed";
  ASSERT_EQ(video_buf_fifo_v3_push_start_v2(&ring, &out, 60, 6, 5, FOURCC_NV12), 0) << "the same slot again";
  video_buf_fifo_v3_push_end(&ring);
  ASSERT_EQ(video_buf_fifo_v3_pop_start(&ring), 0);
  // The length is that of the second push, 60, with nothing left of the cancelled 100.
  EXPECT_EQ(video_buf_fifo_v3_get_cur_buf(&ring)->length, 60u);
  video_buf_fifo_v3_pop_end(&ring);
}

// Five buffers, four of them usable at once, as in the frame ring. The size follows from 8 x 4 x 3
// / 2 = 48.
TEST(CopyBuffer, WritesAndReadsFiveBuffersInOrder) {
  copy_buffer ring(8, 4, 0);  // 48 bytes a frame
  const auto data = frame(48, 8);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ring.write_by_memcpy(data.data(), 48), i);
  EXPECT_EQ(ring.write_by_memcpy(data.data(), 48), -1);
  EXPECT_EQ(ring.write_by_memcpy(data.data(), 49), -1);
  int length = 0;
  unsigned char* got = ring.read_start(&length);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(length, 48);
  EXPECT_EQ(0, memcmp(got, data.data(), 48));
  // Frees the oldest buffer; without it the ring would still be full and the next write refused.
  ring.read_end();
  // The cast is needed because the parameter is not const. Index 4 shows that both ways of writing
  // advance the same position.
  EXPECT_EQ(ring.write_by_rga_copy(const_cast<unsigned char*>(data.data()), FOURCC_NV12), 4);
}
