// Several producers push into a shallow queue while one consumer pops. The
// depth holds, each producer's units arrive in order, and nothing leaks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "avqueue.h"
#include "fourcc.h"

TEST(AVQueueStress, ProducersAndAConsumerKeepDepthOrderAndMemory) {
  constexpr int kProducers = 4;
  constexpr int kUnits = 5000;
  constexpr uint16_t kDepth = 16;
  _AVQueue queue{};
  avqueue_initAVQueue(&queue, kDepth);
  std::atomic<int> running{kProducers};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      unsigned char payload[64];
      for (int i = 0; i < kUnits; ++i) {
        for (auto& b : payload) b = static_cast<unsigned char>(p + i);
        // Sizes run from 32 to 63 and so fit the 64-byte payload. The timestamp carries the
        // producer in its high half and the unit number in its low half.
        avqueue_pushAVQueue_v2(&queue, payload, 32 + i % 32, FOURCC_H264, uint64_t(p) << 32 | uint32_t(i), i % 10 == 0);
      }
      --running;
    });
  }
  std::vector<int64_t> last(kProducers, -1);
  int disorder = 0, corrupt = 0;
  uint32_t deepest = 0;
  // Both tests are needed: a producer counts itself out after its last push, so units may still
  // wait when running reaches 0.
  while (running.load() > 0 || avqueue_get_AVQueue_Size(&queue) > 0) {
    deepest = std::max(deepest, avqueue_get_AVQueue_Size(&queue));
    _AVData* unit = nullptr;
    avqueue_popAVQueue(&queue, &unit);
    if (!unit) {
      std::this_thread::yield();
      continue;
    }
    const int p = int(unit->timestamp >> 32);
    const int i = int(unit->timestamp & 0xFFFFFFFF);
    // Only a step back counts as disorder. Gaps are expected, because a full queue drops old
    // units: 3 followed by 9 is fine.
    if (i <= last[size_t(p)]) ++disorder;
    last[size_t(p)] = i;
    // Size and first byte are recomputed from the timestamp, which exposes mixed-up units.
    if (unit->size != uint32_t(32 + i % 32) || unit->data[0] != static_cast<unsigned char>(p + i)) ++corrupt;
    avqueue_freeAvData(unit);
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(disorder, 0);
  EXPECT_EQ(corrupt, 0);
  EXPECT_LE(deepest, kDepth);
  avqueue_uninitAVQueue(&queue);
}
