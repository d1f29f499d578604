// A scratch buffer for one unit or tag at a time: it keeps its memory from
// one use to the next, grows only when a larger one comes, and never spends
// time zero-filling what will be overwritten anyway.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer() { free(data_); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // At least n bytes (their contents kept); null when memory is short.
  uint8_t* room(size_t n) {
    if (n > capacity_) {
      void* grown = realloc(data_, n);
      if (!grown) return nullptr;
      data_ = static_cast<uint8_t*>(grown);
      capacity_ = n;
    }
    return data_;
  }
  uint8_t* data() const { return data_; }

 private:
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};
