// _Pipe_t: a lock-free byte ring over a caller-owned buffer, one producer
// thread and one consumer thread. A buffer of n bytes holds n-1.
#pragma once
#include <atomic>
#include <cstdint>

// The two positions sit on separate cache lines so that the producer and the
// consumer do not steal each other's line on every byte.
struct _Pipe_t {
  uint8_t* start;
  uint8_t* end;
  alignas(64) std::atomic<uint8_t*> write;  // moved by the producer only
  alignas(64) std::atomic<uint8_t*> read;   // moved by the consumer only
};

void pipe_init(_Pipe_t* ring, uint8_t* buffer, uint16_t size);
int pipe_write(_Pipe_t* ring, uint8_t byte);
int pipe_read(_Pipe_t* ring, uint8_t* byte);
// Takes up to max bytes at once (at most two copies); the count taken.
int pipe_readMany(_Pipe_t* ring, uint8_t* bytes, int max);
bool pipe_isEmpty(const _Pipe_t* ring);
bool pipe_isFull(const _Pipe_t* ring);
