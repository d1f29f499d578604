// Big-endian byte writer for ISO base media boxes: fields are appended to a
// growing buffer, boxes are opened and closed and their sizes filled in on
// close. The buffer keeps its capacity across clear(), so a writer reused for
// every fragment stops allocating once it has seen the largest one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class BoxWriter {
 public:
  void clear() { bytes_.clear(); }
  void reserve(size_t n) { bytes_.reserve(n); }
  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }

  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v) {
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
  }
  void u24(uint32_t v) {
    u8(uint8_t(v >> 16));
    u16(uint16_t(v));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v >> 16));
    u16(uint16_t(v));
  }
  void u64(uint64_t v) {
    u32(uint32_t(v >> 32));
    u32(uint32_t(v));
  }
  void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void fourcc(const char* c) { bytes(c, 4); }

  // Opens a box; returns its start for close().
  size_t open(const char* type) {
    const size_t at = size();
    u32(0);
    fourcc(type);
    return at;
  }
  // A full box: version and 24-bit flags after the type.
  size_t openFull(const char* type, uint8_t version, uint32_t flags) {
    const size_t at = open(type);
    u8(version);
    u24(flags);
    return at;
  }
  void close(size_t at) { patch32(at, uint32_t(size() - at)); }

  void patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  }

 private:
  std::vector<uint8_t> bytes_;
};

// An 8-byte big-endian value, as patched into a written file.
inline void be64(uint8_t out[8], uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(v >> (56 - 8 * i));
}
