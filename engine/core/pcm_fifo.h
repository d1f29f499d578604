// _fifo: the PCM byte ring between one producer and one consumer thread. It
// never blocks: a put stores what fits, a get returns what is there. The
// counters run free and are masked with size - 1, so the size is a power of
// two (fifo_alloc rounds a requested size up to one).
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

struct _fifo {
  unsigned char* buffer;
  uint32_t size;
  std::atomic<uint32_t> in;   // bytes ever put, wraps modulo 2^32
  std::atomic<uint32_t> out;  // bytes ever taken
  pthread_mutex_t mutex;
};

// NULL when out of memory, or for a size of 0 or above 2^31. The other
// operations take a NULL ring as empty.
_fifo* fifo_alloc(uint32_t size);
void fifo_free(_fifo* fifo);
uint32_t fifo_put(_fifo* fifo, const unsigned char* data, uint32_t length);
uint32_t fifo_get(_fifo* fifo, unsigned char* destination, uint32_t length);
uint32_t fifo_len(_fifo* fifo);  // without the lock: may be one operation old
uint32_t fifo_max_size(_fifo* fifo);
void fifo_reset(_fifo* fifo);

// Debug twins that print their progress.
uint32_t fifo_put_tmp(_fifo* fifo, const unsigned char* data, uint32_t length);
uint32_t fifo_get_tmp(_fifo* fifo, unsigned char* destination, uint32_t length);
void fifo_reset_tmp(_fifo* fifo);
