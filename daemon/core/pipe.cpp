#include "pipe.h"

#include <cstdio>
#include <cstring>

// The producer stores the byte before publishing the advanced write position
// (release); the consumer reads a byte only after it has seen that position
// (acquire). The same holds the other way round for the read position, so the
// producer never overwrites a byte the consumer is still taking.

void pipe_init(_Pipe_t* ring, uint8_t* buffer, uint16_t size) {
  ring->start = buffer;
  ring->end = buffer + size;
  ring->write.store(buffer, std::memory_order_relaxed);
  ring->read.store(buffer, std::memory_order_release);
}

static uint8_t* advance(const _Pipe_t* ring, uint8_t* pos) {
  ++pos;
  return pos >= ring->end ? ring->start : pos;
}

int pipe_write(_Pipe_t* ring, uint8_t byte) {
  uint8_t* w = ring->write.load(std::memory_order_relaxed);
  uint8_t* r = ring->read.load(std::memory_order_acquire);
  uint8_t* next = advance(ring, w);
  if (next == r) {
    if (r == w + 1)
      printf("pipe_write error 2\n");
    else
      printf("pipe_write error 1\n");
    return 0;
  }
  *w = byte;
  ring->write.store(next, std::memory_order_release);
  return 1;
}

int pipe_read(_Pipe_t* ring, uint8_t* byte) {
  uint8_t* r = ring->read.load(std::memory_order_relaxed);
  uint8_t* w = ring->write.load(std::memory_order_acquire);
  if (r == w) {
    *byte = 255;
    return 0;
  }
  if (w >= ring->end) printf("pipe_read error\n");
  *byte = *r;
  ring->read.store(advance(ring, r), std::memory_order_release);
  return 1;
}

int pipe_readMany(_Pipe_t* ring, uint8_t* bytes, int max) {
  uint8_t* r = ring->read.load(std::memory_order_relaxed);
  uint8_t* const w = ring->write.load(std::memory_order_acquire);
  int taken = 0;
  while (taken < max && r != w) {
    const uint8_t* stop = w > r ? w : ring->end;  // the bytes that lie in one piece
    const int n = int(stop - r) < max - taken ? int(stop - r) : max - taken;
    std::memcpy(bytes + taken, r, size_t(n));
    taken += n;
    r += n;
    if (r >= ring->end) r = ring->start;
  }
  ring->read.store(r, std::memory_order_release);
  return taken;
}

bool pipe_isEmpty(const _Pipe_t* ring) {
  return ring->read.load(std::memory_order_acquire) == ring->write.load(std::memory_order_acquire);
}

bool pipe_isFull(const _Pipe_t* ring) {
  return advance(ring, ring->write.load(std::memory_order_acquire)) == ring->read.load(std::memory_order_acquire);
}
