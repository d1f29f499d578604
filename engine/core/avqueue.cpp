/*
 * Builds bounded queues of media units from two layers. The lower layer is a linked list of
 * pointers with its own mutex; the upper one holds two such lists, waiting units and spare units,
 * under an outer mutex. Payload pushes copy the bytes into a unit and pass it to
 * avqueue_pushAVQueue, which evicts old units and appends the new one in one step. Locks are taken
 * outer first, then list, and the list functions do not touch the outer mutex. In a cached queue,
 * units circulate between the two lists, which saves allocations.
 */
#include "avqueue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "regular_file.h"
#include "rkrga.h"
#include "systick.h"
#include "video_buf_fifo.h"

// One link per queued item: queue_push allocates it with malloc and takeFront frees it.
struct QueueNode {
  QueueNode* next;
  void* item;
};

namespace {
// Eight bits wide, so ids wrap from 255 to 0 and can repeat once 256 queues have been initialised.
std::atomic<uint8_t> g_next_queue_id{0};

// Unlocked helpers; the caller holds q->mutex.
void* takeFront(Queue* q) {
  QueueNode* node = q->head;
  if (!node) return nullptr;
  q->head = node->next;
  // The last node has left: a stale tail would make the next queue_push link its node onto freed
  // memory.
  if (!q->head) q->tail = nullptr;
  --q->count;
  void* item = node->item;
  free(node);
  return item;
}

// Unlinks the front item in a single hold of the lock. Null stands for an empty list as well as a
// destroyed one, which is what ends the draining loops.
void* takeLocked(Queue* q) {
  pthread_mutex_lock(&q->mutex);
  void* item = q->valid ? takeFront(q) : nullptr;
  pthread_mutex_unlock(&q->mutex);
  return item;
}

// Needs size of at least 1, which the callers check. If either allocation fails, it returns null
// and leaves nothing allocated.
_AVData* newUnit(const void* payload, int size) {
  auto* unit = new (std::nothrow) _AVData();
  if (!unit) return nullptr;
  unit->data = static_cast<unsigned char*>(malloc(size_t(size)));
  if (!unit->data) {
    delete unit;
    return nullptr;
  }
  memcpy(unit->data, payload, size_t(size));
  unit->size = uint32_t(size);
  unit->capacity = uint32_t(size);
  return unit;
}

// The oldest unit, taken under the queue's lock.
_AVData* takeOldest(_AVQueue* queue) { return static_cast<_AVData*>(takeLocked(&queue->items)); }
}  // namespace

void queue_init(Queue* q) {
  if (!q) return;
  q->head = q->tail = nullptr;
  q->count = 0;
  pthread_mutex_init(&q->mutex, nullptr);
  q->valid = 1;
}

void queue_destroy(Queue* q) {
  if (!q) return;
  pthread_mutex_lock(&q->mutex);
  // Cleared under the lock, so a caller that was waiting for it finds the list invalid and leaves
  // the nodes alone.
  q->valid = 0;
  while (q->head) takeFront(q);
  pthread_mutex_unlock(&q->mutex);
  systick_delayMs(10);  // lets a caller that was waiting for the lock leave it
  pthread_mutex_destroy(&q->mutex);
}

void queue_push(Queue* q, void* item) {
  if (!q) return;
  pthread_mutex_lock(&q->mutex);
  if (q->valid) {
    auto* node = static_cast<QueueNode*>(malloc(sizeof(QueueNode)));
    if (node) {
      *node = {nullptr, item};
      // A null tail means the list is empty, so the new node becomes the head as well.
      if (q->tail)
        q->tail->next = node;
      else
        q->head = node;
      q->tail = node;
      ++q->count;
    }
  }
  pthread_mutex_unlock(&q->mutex);
}

// Discards the item pointer without freeing the item.
void queue_pop(Queue* q) {
  if (q) takeLocked(q);
}

// Peeks only: the item stays linked, and another thread may take it once the lock is released.
void* queue_front(Queue* q) {
  if (!q) return nullptr;
  pthread_mutex_lock(&q->mutex);
  void* item = q->valid && q->head ? q->head->item : nullptr;
  pthread_mutex_unlock(&q->mutex);
  return item;
}

void* queue_back(Queue* q) {
  if (!q) return nullptr;
  pthread_mutex_lock(&q->mutex);
  void* item = q->valid && q->tail ? q->tail->item : nullptr;
  pthread_mutex_unlock(&q->mutex);
  return item;
}

bool queue_empty(Queue* q) {
  if (!q) return true;
  pthread_mutex_lock(&q->mutex);
  const bool empty = !q->valid || q->head == nullptr;
  pthread_mutex_unlock(&q->mutex);
  return empty;
}

uint32_t queue_size(Queue* q) {
  if (!q) return 0;
  pthread_mutex_lock(&q->mutex);
  const uint32_t n = q->valid ? q->count : 0;
  pthread_mutex_unlock(&q->mutex);
  return n;
}

void avqueue_initAVQueue(_AVQueue* queue, uint16_t depth) {
  if (!queue) return;
  queue->id = g_next_queue_id.fetch_add(1);
  queue_init(&queue->items);
  queue_init(&queue->free_units);
  queue->cache_size = 0;
  pthread_mutex_init(&queue->mutex, nullptr);
  // Stored last, because pushes and pops test depth before they use the lists and locks set up
  // above.
  queue->depth.store(depth);
}

void avqueue_uninitAVQueue(_AVQueue* queue) {
  if (!queue) return;
  // Depth 0 first: from now on pushes free their unit without touching the lists.
  queue->depth.store(0);
  queue->id = 0;
  // With 0 here, avqueue_popCacheAVQueue hands out no spares and avqueue_freeCacheAvData frees
  // units instead of keeping them.
  queue->cache_size = 0;
  // Waits for a push or pop that is already inside the lock before the lists are drained.
  pthread_mutex_lock(&queue->mutex);
  while (auto* unit = static_cast<_AVData*>(takeLocked(&queue->items))) avqueue_freeAvData(unit);
  while (auto* unit = static_cast<_AVData*>(takeLocked(&queue->free_units))) avqueue_freeAvData(unit);
  pthread_mutex_unlock(&queue->mutex);
  queue_destroy(&queue->items);
  queue_destroy(&queue->free_units);
  pthread_mutex_destroy(&queue->mutex);
}

void avqueue_pushAVQueue(_AVQueue* queue, _AVData* unit) {
  if (!unit) return;
  // Ownership passes even when the push is refused, so a caller must not free the unit afterwards.
  if (!queue || queue->depth.load() == 0) {
    avqueue_freeAvData(unit);
    return;
  }
  // Dropping the oldest and appending happen under one lock, so the depth
  // holds even with several producers.
  pthread_mutex_lock(&queue->mutex);
  // Read again under the lock: avqueue_uninitAVQueue may have set it to 0 since the first test,
  // and the unit is then freed below.
  const uint32_t depth = queue->depth.load();
  // With depth 3 and three units waiting, 3 >= 3 drops one, and the append brings the count back
  // to 3.
  while (depth && queue_size(&queue->items) >= depth) {
    _AVData* oldest = takeOldest(queue);
    if (queue->cache_size)
      avqueue_freeCacheAvData(queue, oldest);
    else
      avqueue_freeAvData(oldest);
  }
  if (depth)
    queue_push(&queue->items, unit);
  else
    avqueue_freeAvData(unit);
  pthread_mutex_unlock(&queue->mutex);
}

void avqueue_pushAVQueue_v3(_AVQueue* queue, const void* payload, int size, uint32_t fourcc, uint64_t timestamp,
                            bool key, uint16_t width, uint16_t height) {
  // Rejecting sizes below 1 here keeps a negative size from turning into a huge size_t in newUnit.
  if (!queue || !payload || size < 1) return;
  _AVData* unit = newUnit(payload, size);
  if (!unit) return;  // out of memory: the unit is dropped
  unit->kind = 0;
  unit->key = key;
  unit->fourcc = fourcc;
  unit->timestamp = timestamp;
  unit->width = width;
  unit->height = height;
  avqueue_pushAVQueue(queue, unit);
}

void avqueue_pushAVQueue_v2(_AVQueue* queue, const void* payload, int size, uint32_t fourcc, uint64_t timestamp,
                            bool key) {
  avqueue_pushAVQueue_v3(queue, payload, size, fourcc, timestamp, key, 0, 0);
}

void avqueue_popAVQueue(_AVQueue* queue, _AVData** out) {
  if (!queue || queue->depth.load() == 0) return;
  // The same lock as a push, so a pop cannot fall between a push's depth check and its append.
  pthread_mutex_lock(&queue->mutex);
  _AVData* unit = takeOldest(queue);
  pthread_mutex_unlock(&queue->mutex);
  if (!unit) return;  // empty: *out stays as the caller set it
  if (out)
    *out = unit;
  else if (queue->cache_size)
    avqueue_freeCacheAvData(queue, unit);
  else
    avqueue_freeAvData(unit);
}

// The unit is consumed whatever was copied: with 1500 bytes and a capacity of 1000, it returns
// 1000 and the other 500 are lost. A shared picture has no payload, so it gives 0, as an empty
// queue does.
uint32_t avqueue_popAVQueue_v2(_AVQueue* queue, void* destination, uint32_t capacity) {
  _AVData* unit = nullptr;
  avqueue_popAVQueue(queue, &unit);
  if (!unit) return 0;
  const uint32_t n = destination && unit->data ? std::min(unit->size, capacity) : 0;
  if (n) memcpy(destination, unit->data, n);
  avqueue_freeAvData(unit);
  return n;
}

// Units pushed while the loop runs are discarded too. At depth 0 the size reads as 0, so the loop
// ends at once.
void avqueue_clearAVQueue(_AVQueue* queue) {
  if (!queue) return;
  while (avqueue_get_AVQueue_Size(queue) > 0) avqueue_popAVQueue(queue, nullptr);
}

uint32_t avqueue_get_AVQueue_Size(_AVQueue* queue) {
  if (!queue || queue->depth.load() == 0) return 0;
  return queue_size(&queue->items);
}

void avqueue_freeAvData(_AVData* unit) {
  if (!unit) return;
  free(unit->data);
  delete unit;
}

void avqueue_initCacheAVQueue(_AVQueue* queue, uint16_t depth, uint32_t cache_size) {
  if (!queue) return;
  avqueue_initAVQueue(queue, depth);
  if (cache_size == 0) return;
  // Set after avqueue_initAVQueue, which resets it to 0.
  queue->cache_size = cache_size;
  for (uint16_t i = 0; i < depth; ++i) {
    auto* unit = new (std::nothrow) _AVData();
    if (!unit) break;
    unit->data = static_cast<unsigned char*>(malloc(cache_size));
    if (!unit->data) {
      delete unit;
      // Out of memory: the spares made so far stay in use.
      break;
    }
    unit->capacity = cache_size;
    queue_push(&queue->free_units, unit);
  }
}

_AVData* avqueue_popCacheAVQueue(_AVQueue* queue) {
  if (!queue || queue->cache_size == 0) return nullptr;
  return static_cast<_AVData*>(takeLocked(&queue->free_units));
}

void avqueue_pushCacheAVQueue(_AVQueue* queue, const void* payload, int size, uint32_t fourcc, uint64_t timestamp,
                              bool key) {
  // A plain queue has cache_size 0, so this refuses each frame pushed to it.
  if (!queue || !payload || size < 1 || uint32_t(size) > queue->cache_size) return;
  _AVData* unit = avqueue_popCacheAVQueue(queue);
  if (!unit) {
    // Every spare unit is waiting in the queue: recycle the oldest.
    pthread_mutex_lock(&queue->mutex);
    // With depth 3 and three spares, the first three pushes use the spares. If nothing is popped,
    // the fourth takes the oldest unit, leaving two, and refills it, so no payload is allocated.
    unit = takeOldest(queue);
    pthread_mutex_unlock(&queue->mutex);
    // Neither a spare nor a waiting unit exists, so the frame is dropped.
    if (!unit) return;
  }
  // The oldest unit may have been pushed by another push (a smaller copy, a
  // shared picture without payload): it cannot take this frame.
  if (!unit->data || unit->capacity < uint32_t(size)) {
    avqueue_freeAvData(unit);
    unit = newUnit(payload, size);
    if (!unit) return;
  } else {
    memcpy(unit->data, payload, size_t(size));
  }
  unit->size = uint32_t(size);
  unit->kind = 0;
  unit->key = key;
  unit->fourcc = fourcc;
  unit->timestamp = timestamp;
  avqueue_pushAVQueue(queue, unit);
}

void avqueue_freeCacheAvData(_AVQueue* queue, _AVData* unit) {
  if (!unit) return;
  // Capacity, not size, identifies a spare: with cache_size 1000, a 1000-byte buffer holding 600
  // bytes is kept, while a 600-byte copy is freed.
  if (queue && queue->cache_size && unit->capacity == queue->cache_size && queue->depth.load()) {
    // Takes only the list's lock: avqueue_pushAVQueue calls this while holding queue->mutex, and
    // locking that again would deadlock.
    queue_push(&queue->free_units, unit);
    return;
  }
  avqueue_freeAvData(unit);
}

void avqueue_pushAVQueue_shared(_AVQueue* queue, std::shared_ptr<dataBuffer> buffer, uint64_t timestamp, bool key) {
  if (!queue || !buffer) return;
  auto* unit = new (std::nothrow) _AVData();
  if (!unit) return;
  unit->size = uint32_t(std::max(buffer->size, 0));
  unit->width = uint16_t(buffer->width);
  unit->height = uint16_t(buffer->height);
  unit->fourcc = buffer->fourcc;
  unit->key = key;
  unit->timestamp = timestamp;
  // Moved last, since the move leaves buffer null and the lines above still read from it.
  unit->buffer = std::move(buffer);
  avqueue_pushAVQueue(queue, unit);
}

void avqueue_freeAvData_shared(_AVData* unit) { avqueue_freeAvData(unit); }  // drops the buffer reference too

dataBuffer::dataBuffer(void* picture, int width_, int height_, uint32_t fourcc_) {
  const uint64_t bytes = video_picture_bytes(fourcc_, width_, height_);
  // size is a signed 32-bit field, so larger pictures are left empty.
  if (!picture || bytes == 0 || bytes > 0x7FFFFFFF) return;
  data = static_cast<unsigned char*>(malloc(bytes));
  if (!data) return;
  if (rkrga_simple_copy_image(picture, data, width_, height_, fourcc_) != 1) {
    free(data);
    data = nullptr;
    return;
  }
  // Filled in only after the blit succeeded, so a failed copy keeps size and dimensions at 0.
  size = int32_t(bytes);
  width = uint32_t(width_);
  height = uint32_t(height_);
  fourcc = fourcc_;
}

dataBuffer::dataBuffer(const char* path) {
  FILE* f = fopen_regular_file(path);
  if (!f) return;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0 && st.st_size <= 0x7FFFFFFF) {
    data = static_cast<unsigned char*>(malloc(size_t(st.st_size)));
    const size_t got = data ? fread(data, 1, size_t(st.st_size), f) : 0;
    // A short read, for example of a file that shrank after fstat, counts as failure and leaves
    // the buffer empty.
    if (data && got == size_t(st.st_size)) {
      size = int32_t(got);
    } else {
      free(data);
      data = nullptr;
    }
  }
  fclose(f);
}

dataBuffer::~dataBuffer() {
  if (fd == -1) free(data);
}
