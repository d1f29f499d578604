/*
 * Pins down the behaviour of the media unit queue: order, dropping at full depth, ownership, the
 * cached variant with its spare units, shared pictures, and the plain pointer list. Ownership is
 * checked through weak references to a unit's picture, which expire when the unit is released.
 * Most tests follow one cycle of init, push, pop, free and uninit, and a unit that has been popped
 * belongs to the test until it is freed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "avqueue.h"
#include "device_root.h"
#include "fourcc.h"
#include "systick_clock.h"
#include "unwritten_fifo.h"

namespace {
// A unit whose release can be observed through its shared picture.
_AVData* observedUnit(uint64_t timestamp, std::weak_ptr<dataBuffer>* seen) {
  auto buffer = std::make_shared<dataBuffer>(static_cast<const char*>(nullptr));
  *seen = buffer;
  auto* unit = new _AVData();
  unit->buffer = buffer;
  unit->timestamp = timestamp;
  unit->data = static_cast<unsigned char*>(malloc(8));
  unit->size = 8;
  return unit;
}

// The depth of 5 is what the full-queue test counts on. TearDown also releases whatever a test
// leaves waiting.
struct QueueFixture : ::testing::Test {
  void SetUp() override { avqueue_initAVQueue(&queue, 5); }
  void TearDown() override { avqueue_uninitAVQueue(&queue); }
  _AVQueue queue{};
};
}  // namespace

using AVQueue = QueueFixture;

TEST_F(AVQueue, FullQueueDropsItsOldestUnits) {
  std::weak_ptr<dataBuffer> seen[7];
  // Seven pushes into a depth of 5 push out units 0 and 1 and leave 2 to 6, which then come out
  // oldest first.
  for (uint64_t i = 0; i < 7; ++i) avqueue_pushAVQueue(&queue, observedUnit(i, &seen[i]));
  EXPECT_EQ(avqueue_get_AVQueue_Size(&queue), 5u);
  EXPECT_TRUE(seen[0].expired());
  EXPECT_TRUE(seen[1].expired());
  EXPECT_FALSE(seen[2].expired());
  for (uint64_t i = 2; i < 7; ++i) {
    _AVData* unit = nullptr;
    avqueue_popAVQueue(&queue, &unit);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->timestamp, i);
    avqueue_freeAvData(unit);
    EXPECT_TRUE(seen[i].expired());
  }
}

TEST_F(AVQueue, CopyingPushMakesAVideoUnit) {
  const char payload[] = "access-unit";
  // sizeof counts the terminating zero, so the unit holds 12 bytes for the 11 letters.
  avqueue_pushAVQueue_v2(&queue, payload, sizeof payload, FOURCC_H264, 12345, true);
  avqueue_pushAVQueue_v2(&queue, payload, 0, FOURCC_H264, 1, true);        // empty: ignored
  avqueue_pushAVQueue_v2(&queue, nullptr, 10, FOURCC_H264, 1, true);       // no payload: ignored
  avqueue_pushAVQueue_v3(&queue, payload, 3, FOURCC_H264, 7, false, 1920, 1080);
  ASSERT_EQ(avqueue_get_AVQueue_Size(&queue), 2u);
  _AVData* unit = nullptr;
  avqueue_popAVQueue(&queue, &unit);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->size, sizeof payload);
  EXPECT_EQ(0, memcmp(unit->data, payload, sizeof payload));
  // A different address shows that the bytes were copied, so a caller may reuse its buffer right
  // after the push.
  EXPECT_NE(unit->data, reinterpret_cast<const unsigned char*>(payload));
  EXPECT_EQ(unit->kind, 0u);
  EXPECT_EQ(unit->fourcc, FOURCC_H264);
  EXPECT_EQ(unit->timestamp, 12345u);
  EXPECT_TRUE(unit->key);
  // This push carries no picture size and leaves the width at 0; the v3 push further down is the
  // one that sets it.
  EXPECT_EQ(unit->width, 0);
  EXPECT_FALSE(unit->buffer);
  avqueue_freeAvData(unit);
  unit = nullptr;
  avqueue_popAVQueue(&queue, &unit);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->width, 1920);
  EXPECT_EQ(unit->height, 1080);
  avqueue_freeAvData(unit);
}

TEST_F(AVQueue, PopWithoutOutDiscardsAndEmptyPopLeavesOutAlone) {
  std::weak_ptr<dataBuffer> seen;
  avqueue_pushAVQueue(&queue, observedUnit(1, &seen));
  // With no place to put the unit, the pop frees it rather than leaking it.
  avqueue_popAVQueue(&queue, nullptr);
  EXPECT_TRUE(seen.expired());
  EXPECT_EQ(avqueue_get_AVQueue_Size(&queue), 0u);
  _AVData marker;
  // A non-null marker makes any write visible. Since an empty pop leaves the pointer alone,
  // callers must set it to null beforehand to tell whether they got a unit.
  _AVData* out = &marker;
  avqueue_popAVQueue(&queue, &out);
  EXPECT_EQ(out, &marker);
}

TEST_F(AVQueue, CopyingPopTakesAtMostTheCapacityAndFreesTheUnit) {
  const unsigned char payload[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  avqueue_pushAVQueue_v2(&queue, payload, 10, FOURCC_H264, 0, false);
  unsigned char out[4] = {};
  // Four of the ten bytes are delivered and the other six are lost: the unit is gone afterwards,
  // so the next pop returns 0 instead of the rest.
  EXPECT_EQ(avqueue_popAVQueue_v2(&queue, out, 4), 4u);
  EXPECT_EQ(0, memcmp(out, payload, 4));
  EXPECT_EQ(avqueue_get_AVQueue_Size(&queue), 0u);
  EXPECT_EQ(avqueue_popAVQueue_v2(&queue, out, 4), 0u);
}

TEST_F(AVQueue, ClearFreesEverything) {
  std::weak_ptr<dataBuffer> seen[3];
  for (uint64_t i = 0; i < 3; ++i) avqueue_pushAVQueue(&queue, observedUnit(i, &seen[i]));
  avqueue_clearAVQueue(&queue);
  EXPECT_EQ(avqueue_get_AVQueue_Size(&queue), 0u);
  for (auto& s : seen) EXPECT_TRUE(s.expired());
}

TEST(AVQueueLife, DepthZeroUninitialisedAndStoppedQueuesFreeAtOnce) {
  std::weak_ptr<dataBuffer> seen;
  _AVQueue zero{};
  avqueue_initAVQueue(&zero, 0);
  // A push takes ownership even when the queue cannot keep the unit, so the caller must not free
  // it afterwards. The cases below hold the same rule for other queues that refuse.
  avqueue_pushAVQueue(&zero, observedUnit(1, &seen));
  EXPECT_TRUE(seen.expired());
  EXPECT_EQ(avqueue_get_AVQueue_Size(&zero), 0u);
  avqueue_uninitAVQueue(&zero);

  _AVQueue never{};  // never initialised
  avqueue_pushAVQueue(&never, observedUnit(2, &seen));
  EXPECT_TRUE(seen.expired());

  _AVQueue stopped{};
  avqueue_initAVQueue(&stopped, 3);
  std::weak_ptr<dataBuffer> waiting;
  avqueue_pushAVQueue(&stopped, observedUnit(3, &waiting));
  avqueue_uninitAVQueue(&stopped);
  EXPECT_TRUE(waiting.expired());  // uninit frees what waited
  avqueue_pushAVQueue(&stopped, observedUnit(4, &seen));
  EXPECT_TRUE(seen.expired());
  _AVData* out = nullptr;
  // Popping from a stopped queue acts like popping from an empty one and leaves out at null.
  avqueue_popAVQueue(&stopped, &out);
  EXPECT_EQ(out, nullptr);

  // Even without a queue the unit is consumed.
  avqueue_pushAVQueue(nullptr, observedUnit(5, &seen));
  EXPECT_TRUE(seen.expired());
  // These last calls have nothing to act on and must simply return.
  avqueue_pushAVQueue(&stopped, nullptr);
  EXPECT_EQ(avqueue_get_AVQueue_Size(nullptr), 0u);
  avqueue_freeAvData(nullptr);
}

TEST(AVQueueLife, IdsCountUpAndWrapAfter255) {
  // The 257 uninits below would otherwise spend 20 ms each, over five seconds in all.
  VirtualClock clock;  // uninit pauses 10 ms twice: let the pauses pass at once
  _AVQueue q{};
  avqueue_initAVQueue(&q, 1);
  uint8_t previous = q.id;
  avqueue_uninitAVQueue(&q);
  bool wrapped = false;
  // 256 rounds take previous through each 8-bit value once, so the wrap is met whatever id earlier
  // tests left behind.
  for (int i = 0; i < 256; ++i) {
    avqueue_initAVQueue(&q, 1);
    // The cast matters: previous + 1 is computed as int, so 255 would give 256 rather than the
    // expected 0.
    EXPECT_EQ(q.id, uint8_t(previous + 1));
    if (previous == 255) {
      EXPECT_EQ(q.id, 0);
      wrapped = true;
    }
    previous = q.id;
    avqueue_uninitAVQueue(&q);
  }
  EXPECT_TRUE(wrapped);
}

TEST(AVQueueLife, CachedQueueReusesItsSpareUnits) {
  _AVQueue q{};
  // Depth 2, with spare units of 16 bytes each.
  avqueue_initCacheAVQueue(&q, 2, 16);
  _AVData* spare = avqueue_popCacheAVQueue(&q);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(spare->capacity, 16u);
  avqueue_freeCacheAvData(&q, spare);  // back on the free list

  const char payload[] = "0123456789";
  // Units 0 to 4 go into a depth of 2, so 3 and 4 are left waiting.
  for (int i = 0; i < 5; ++i) avqueue_pushCacheAVQueue(&q, payload, 10, FOURCC_H264, uint64_t(i), false);
  avqueue_pushCacheAVQueue(&q, payload, 17, FOURCC_H264, 99, false);  // larger than a spare unit
  ASSERT_EQ(avqueue_get_AVQueue_Size(&q), 2u);
  _AVData* unit = nullptr;
  avqueue_popAVQueue(&q, &unit);
  ASSERT_NE(unit, nullptr);
  // Also shows that the 17-byte push displaced nothing: had it been queued, 3 would have been
  // dropped and 4 would come first.
  EXPECT_EQ(unit->timestamp, 3u);
  EXPECT_EQ(0, memcmp(unit->data, payload, 10));
  avqueue_freeCacheAvData(&q, unit);
  avqueue_uninitAVQueue(&q);  // frees spare and waiting units alike (LSan checks)
}

TEST(AVQueueLife, CachedPushNeverReusesAUnitTooSmallForTheFrame) {
  _AVQueue q{};
  avqueue_initCacheAVQueue(&q, 3, 64);
  const std::vector<uint8_t> frame(64, 0x5a);
  // Each frame fills a 64-byte unit exactly, and three of them reach the depth without dropping
  // one.
  for (int i = 0; i < 3; ++i) avqueue_pushCacheAVQueue(&q, frame.data(), 64, FOURCC_H264, uint64_t(i), false);
  // The consumer holds every spare unit; a small copy and a shared picture
  // are left waiting, so the next cached push finds no spare.
  std::vector<_AVData*> held;
  for (int i = 0; i < 3; ++i) {
    _AVData* unit = nullptr;
    avqueue_popAVQueue(&q, &unit);
    ASSERT_NE(unit, nullptr);
    held.push_back(unit);
  }
  const char small[] = "0123";
  avqueue_pushAVQueue_v2(&q, small, 4, FOURCC_H264, 10, false);
  avqueue_pushAVQueue_shared(&q, std::make_shared<dataBuffer>(static_cast<const char*>(nullptr)), 11, false);
  // Neither waiting unit can take this frame: one was made for 4 bytes, the other stands for a
  // shared picture. Reusing either as it is would write past its storage.
  avqueue_pushCacheAVQueue(&q, frame.data(), 64, FOURCC_H264, 12, true);
  avqueue_pushCacheAVQueue(&q, frame.data(), 64, FOURCC_H264, 13, true);
  // Units 10 and 11 have given way although the depth is 3, leaving just the two cached frames.
  ASSERT_EQ(avqueue_get_AVQueue_Size(&q), 2u);
  for (uint64_t expected : {12u, 13u}) {
    _AVData* unit = nullptr;
    avqueue_popAVQueue(&q, &unit);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->timestamp, expected);
    ASSERT_EQ(unit->size, 64u);
    EXPECT_EQ(0, memcmp(unit->data, frame.data(), 64));
    avqueue_freeCacheAvData(&q, unit);
  }
  // The held units go back before uninit, which can then release them with the rest.
  for (_AVData* unit : held) avqueue_freeCacheAvData(&q, unit);
  avqueue_uninitAVQueue(&q);
}

TEST(AVQueueLife, SharedUnitsHoldTheirBuffer) {
  TempDeviceRoot root;
  root.writeFile("/picture.bin", std::string(100, 'p'));
  auto buffer = std::make_shared<dataBuffer>((root.root() + "/picture.bin").c_str());
  ASSERT_EQ(buffer->size, 100);
  EXPECT_EQ(buffer->fd, -1);
  std::weak_ptr<dataBuffer> seen = buffer;
  _AVQueue q{};
  avqueue_initAVQueue(&q, 4);
  // Moving the pointer in leaves the test without a strong reference, so from here on only the
  // queued unit keeps the picture alive.
  avqueue_pushAVQueue_shared(&q, std::move(buffer), 5, true);
  _AVData* unit = nullptr;
  avqueue_popAVQueue(&q, &unit);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->size, 100u);
  EXPECT_FALSE(seen.expired());
  // Releasing the unit drops the last reference, and the picture goes with it.
  avqueue_freeAvData_shared(unit);
  EXPECT_TRUE(seen.expired());
  avqueue_uninitAVQueue(&q);
  // A file that cannot be opened shows up as null data, so users of a picture test data before
  // reading it.
  EXPECT_EQ(dataBuffer((root.root() + "/missing").c_str()).data, nullptr);
  EXPECT_EQ(dataBuffer(root.root().c_str()).size, 0);  // a folder is no picture
}

TEST(AVQueueLife, AFifoIsNoPictureAndIsNotWaitedFor) {
  TempDeviceRoot root;
  UnwrittenFifo fifo(root.root() + "/picture.bin");
  ASSERT_TRUE(fifo.made());
  const auto start = std::chrono::steady_clock::now();
  // A plain open of a FIFO for reading blocks until someone opens it for writing, so the
  // constructor has to turn it away without that wait. The one-second limit below catches a
  // blocking open.
  EXPECT_EQ(dataBuffer(fifo.path().c_str()).data, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(fifo.releases(), 0);
}

TEST(QueueList, FrontBackEmptyAndSize) {
  Queue q;
  queue_init(&q);
  int a = 1, b = 2;
  EXPECT_TRUE(queue_empty(&q));
  EXPECT_EQ(queue_front(&q), nullptr);
  // The list stores bare pointers. These point at local variables, so neither pop nor destroy may
  // free what they refer to.
  queue_push(&q, &a);
  queue_push(&q, &b);
  EXPECT_EQ(queue_front(&q), &a);
  EXPECT_EQ(queue_back(&q), &b);
  EXPECT_EQ(queue_size(&q), 2u);
  queue_pop(&q);
  EXPECT_EQ(queue_front(&q), &b);
  // b is still listed at this point, so destroy has to empty the list as well as close it.
  queue_destroy(&q);
  EXPECT_EQ(queue_size(&q), 0u);
  EXPECT_TRUE(queue_empty(&q));
  queue_push(&q, &a);  // ignored once destroyed
  EXPECT_EQ(queue_front(&q), nullptr);
}
