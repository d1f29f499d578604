/*
 * A byte ring in which put and get copy under a mutex, in at most two pieces, and then advance
 * their own counter. The counters are never reduced to the ring size, so their difference is the
 * number of bytes stored, and full and empty stay distinct. The length query reads both counters
 * without the mutex. The printing variants wrap the same operations.
 */
#include "pcm_fifo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// 2^31 is the largest power of two a uint32_t holds; for a larger size the doubling below would
// wrap to 0 and never end.
constexpr uint32_t kLargestSize = 0x80000000u;

uint32_t roundUpToPowerOfTwo(uint32_t size) {
  uint32_t p = 1;
  while (p < size) p <<= 1;
  return p;
}
}  // namespace

_fifo* fifo_alloc(uint32_t size) {
  // A size that is not a power of two would corrupt data under the mask.
  if (size == 0 || size > kLargestSize) return nullptr;
  size = roundUpToPowerOfTwo(size);
  auto* buffer = static_cast<unsigned char*>(malloc(size));
  if (!buffer) {
    printf("failed to malloc buffer!\n");
    return nullptr;
  }
  auto* fifo = new (std::nothrow) _fifo;
  if (!fifo) {
    printf("failed to malloc Pfifo!\n");
    free(buffer);
    return nullptr;
  }
  fifo->buffer = buffer;
  fifo->size = size;
  fifo->in.store(0);
  fifo->out.store(0);
  pthread_mutex_init(&fifo->mutex, nullptr);
  return fifo;
}

// Both threads must be done with the ring before this call, because its mutex is destroyed along
// with it.
void fifo_free(_fifo* fifo) {
  if (!fifo) return;
  pthread_mutex_lock(&fifo->mutex);
  free(fifo->buffer);
  fifo->buffer = nullptr;
  pthread_mutex_unlock(&fifo->mutex);
  pthread_mutex_destroy(&fifo->mutex);
  delete fifo;
}

uint32_t fifo_put(_fifo* fifo, const unsigned char* data, uint32_t length) {
  if (!fifo || (!data && length)) return 0;
  pthread_mutex_lock(&fifo->mutex);
  const uint32_t in = fifo->in.load(std::memory_order_relaxed);
  const uint32_t out = fifo->out.load(std::memory_order_relaxed);
  // Unsigned subtraction stays right after in wraps: in = 5 and out = 4294967290 means 11 bytes
  // stored.
  const uint32_t n = std::min(length, fifo->size - (in - out));
  const uint32_t at = in & (fifo->size - 1);
  // With size 8, in = 6, out = 2 and length 5, four bytes fit: at is 6, so two go to the end of
  // the buffer and two to its start.
  const uint32_t head = std::min(n, fifo->size - at);
  if (head) memcpy(fifo->buffer + at, data, head);
  if (n > head) memcpy(fifo->buffer, data + head, n - head);
  fifo->in.store(in + n, std::memory_order_release);
  pthread_mutex_unlock(&fifo->mutex);
  return n;
}

uint32_t fifo_get(_fifo* fifo, unsigned char* destination, uint32_t length) {
  if (!fifo || (!destination && length)) return 0;
  pthread_mutex_lock(&fifo->mutex);
  const uint32_t in = fifo->in.load(std::memory_order_relaxed);
  const uint32_t out = fifo->out.load(std::memory_order_relaxed);
  const uint32_t n = std::min(length, in - out);
  const uint32_t at = out & (fifo->size - 1);
  const uint32_t head = std::min(n, fifo->size - at);
  if (head) memcpy(destination, fifo->buffer + at, head);
  if (n > head) memcpy(destination + head, fifo->buffer, n - head);
  fifo->out.store(out + n, std::memory_order_release);
  pthread_mutex_unlock(&fifo->mutex);
  return n;
}

uint32_t fifo_len(_fifo* fifo) {
  if (!fifo) return 0;
  // out is read first because in never falls behind an earlier out unless the ring is reset. In
  // the other order, a put and a get between the two loads could make the difference wrap to a
  // huge length.
  const uint32_t out = fifo->out.load(std::memory_order_acquire);
  return fifo->in.load(std::memory_order_acquire) - out;
}

uint32_t fifo_max_size(_fifo* fifo) { return fifo ? fifo->size : 0; }

void fifo_reset(_fifo* fifo) {
  if (!fifo) return;
  // The lock keeps a put or get from seeing one counter zeroed and the other not.
  pthread_mutex_lock(&fifo->mutex);
  fifo->in.store(0, std::memory_order_relaxed);
  fifo->out.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&fifo->mutex);
}

uint32_t fifo_put_tmp(_fifo* fifo, const unsigned char* data, uint32_t length) {
  printf("fifo_put_tmp: in=%u out=%u len=%u\n", fifo->in.load(), fifo->out.load(), length);
  const uint32_t n = fifo_put(fifo, data, length);
  printf("fifo_put_tmp: stored %u, in=%u\n", n, fifo->in.load());
  return n;
}

uint32_t fifo_get_tmp(_fifo* fifo, unsigned char* destination, uint32_t length) {
  printf("fifo_get_tmp: in=%u out=%u len=%u\n", fifo->in.load(), fifo->out.load(), length);
  const uint32_t n = fifo_get(fifo, destination, length);
  printf("fifo_get_tmp: copied %u, out=%u\n", n, fifo->out.load());
  return n;
}

void fifo_reset_tmp(_fifo* fifo) {
  printf("fifo_reset_tmp: in=%u out=%u\n", fifo->in.load(), fifo->out.load());
  fifo_reset(fifo);
}
