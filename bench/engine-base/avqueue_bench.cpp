// AV queue push and pop of copied 4096-byte units against a std::deque with
// a mutex doing the same allocations and copies.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "avqueue.h"
#include "fourcc.h"
#include "interleave.h"

namespace {

// Has no destructor for data: whoever drops a unit must free the buffer first.
struct PlainUnit {
  unsigned char* data;
  uint32_t size;
  uint64_t timestamp;
};

// Each timed pass pushes one unit and pops one, so both queues keep their starting fill; a depth
// of 5 starts with 2 units.
void BM_AVQueuePushPop(benchmark::State& state) {
  const int depth = int(state.range(0));
  const uint32_t payload_size = 4096;
  std::vector<unsigned char> payload(payload_size, 0x42);
  _AVQueue queue{};
  avqueue_initAVQueue(&queue, uint16_t(depth));
  std::deque<std::unique_ptr<PlainUnit>> reference;
  std::mutex reference_lock;
  // Both hold half their depth, as a consumer a little behind would.
  for (int i = 0; i < depth / 2; ++i) {
    avqueue_pushAVQueue_v2(&queue, payload.data(), int(payload_size), FOURCC_H264, 0, false);
    auto unit = std::make_unique<PlainUnit>(PlainUnit{static_cast<unsigned char*>(malloc(payload_size)), payload_size, 0});
    reference.push_back(std::move(unit));
  }
  uint64_t stamp = 0;
  interleave(
      state,
      [&] {
        avqueue_pushAVQueue_v2(&queue, payload.data(), int(payload_size), FOURCC_H264, ++stamp, false);
        _AVData* unit = nullptr;
        avqueue_popAVQueue(&queue, &unit);
        // The popped unit belongs to the caller, so its release is part of the timed work, as free
        // is on the reference side.
        avqueue_freeAvData(unit);
      },
      [&] {
        // Allocation and copy happen before the lock is taken, so the mutex covers only the deque
        // operation.
        auto unit = std::make_unique<PlainUnit>(PlainUnit{static_cast<unsigned char*>(malloc(payload_size)), payload_size, ++stamp});
        memcpy(unit->data, payload.data(), payload_size);
        {
          std::lock_guard<std::mutex> lock(reference_lock);
          reference.push_back(std::move(unit));
        }
        // Declared outside the locked block so that the unit outlives it and is freed after the
        // mutex is released.
        std::unique_ptr<PlainUnit> out;
        {
          std::lock_guard<std::mutex> lock(reference_lock);
          // The push just above guarantees that front() has an element.
          out = std::move(reference.front());
          reference.pop_front();
        }
        free(out->data);
      },
      0);
  // The depth / 2 units left over still own their buffers; the deque's destructor would delete
  // only the structs.
  for (auto& unit : reference) free(unit->data);
  avqueue_uninitAVQueue(&queue);
}

}  // namespace

// Manual time is required because interleave reports the subject's share alone through
// SetIterationTime.
BENCHMARK(BM_AVQueuePushPop)->Arg(5)->Arg(120)->Arg(360)->UseManualTime();
