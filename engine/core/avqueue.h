// AV units and bounded queues. Encoded video access units, AAC frames and
// demuxed packets travel between engine threads as _AVData units in _AVQueue
// queues. A full queue drops its oldest unit, so a slow consumer never blocks
// a producer. A pushed unit belongs to the queue; a popped unit belongs to the
// consumer, which frees it with avqueue_freeAvData. Units are made with new,
// their payloads with malloc.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>

// A picture buffer that several units may share.
struct dataBuffer {
  // A copy of a width x height picture made by the blitter; empty (data NULL,
  // size 0) when the format is unknown or the blitter refuses.
  dataBuffer(void* picture, int width, int height, uint32_t fourcc);
  // The whole file; empty when it cannot be read or is no regular file (a
  // FIFO or a device node is never opened in a way that waits).
  explicit dataBuffer(const char* path);
  ~dataBuffer();
  dataBuffer(const dataBuffer&) = delete;
  dataBuffer& operator=(const dataBuffer&) = delete;

  unsigned char* data = nullptr;
  int32_t size = 0;
  int32_t fd = -1;  // -1: data was allocated here and is freed here
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fourcc = 0;
};

struct _AVData {
  unsigned char* data = nullptr;       // payload, owned by the unit (malloc)
  std::shared_ptr<dataBuffer> buffer;  // shared picture instead of a payload
  uint32_t size = 0;
  uint32_t kind = 0;  // 0 video, 1 audio
  uint16_t width = 0;
  uint16_t height = 0;
  bool key = false;
  uint32_t fourcc = 0;
  uint64_t timestamp = 0;
  uint32_t capacity = 0;  // payload bytes allocated (spare units of a cached queue)
};

struct QueueNode;
// Mutex-protected singly linked list of item pointers.
struct Queue {
  QueueNode* head;
  QueueNode* tail;
  int valid;  // 1 between queue_init and queue_destroy
  uint32_t count;
  pthread_mutex_t mutex;
};

void queue_init(Queue* q);
void queue_destroy(Queue* q);  // frees the nodes, not the items
void queue_push(Queue* q, void* item);
void queue_pop(Queue* q);
void* queue_front(Queue* q);
void* queue_back(Queue* q);
bool queue_empty(Queue* q);
uint32_t queue_size(Queue* q);

struct _AVQueue {
  uint8_t id;
  std::atomic<uint16_t> depth;  // 0: the queue frees whatever is pushed
  Queue items;
  Queue free_units;  // spare units of the cached variant
  uint32_t cache_size;
  pthread_mutex_t mutex;
};

void avqueue_initAVQueue(_AVQueue* queue, uint16_t depth);
void avqueue_uninitAVQueue(_AVQueue* queue);
void avqueue_pushAVQueue(_AVQueue* queue, _AVData* unit);
void avqueue_pushAVQueue_v2(_AVQueue* queue, const void* payload, int size, uint32_t fourcc, uint64_t timestamp,
                            bool key);
void avqueue_pushAVQueue_v3(_AVQueue* queue, const void* payload, int size, uint32_t fourcc, uint64_t timestamp,
                            bool key, uint16_t width, uint16_t height);
// Hands out the oldest unit; *out is left alone when the queue is empty. A
// NULL out discards the oldest unit.
void avqueue_popAVQueue(_AVQueue* queue, _AVData** out);
// Copies at most capacity payload bytes of the oldest unit and frees it.
uint32_t avqueue_popAVQueue_v2(_AVQueue* queue, void* destination, uint32_t capacity);
void avqueue_clearAVQueue(_AVQueue* queue);
uint32_t avqueue_get_AVQueue_Size(_AVQueue* queue);
void avqueue_freeAvData(_AVData* unit);

// Cached variant: depth spare units with cache_size-byte payloads.
void avqueue_initCacheAVQueue(_AVQueue* queue, uint16_t depth, uint32_t cache_size);
void avqueue_pushCacheAVQueue(_AVQueue* queue, const void* payload, int size, uint32_t fourcc, uint64_t timestamp,
                              bool key);
_AVData* avqueue_popCacheAVQueue(_AVQueue* queue);  // a spare unit, or NULL
void avqueue_freeCacheAvData(_AVQueue* queue, _AVData* unit);

// Shared-buffer units: the unit holds a reference to the picture.
void avqueue_pushAVQueue_shared(_AVQueue* queue, std::shared_ptr<dataBuffer> buffer, uint64_t timestamp, bool key);
void avqueue_freeAvData_shared(_AVData* unit);
