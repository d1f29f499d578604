// Little-endian field writers and a bounds-checked reader for the runtime's
// datagrams and stream messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ndi_rt {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void i64(int64_t v) { u64(uint64_t(v)); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  // A text as a 16-bit length and its bytes (cut at 65535).
  void text(const std::string& s) {
    const size_t n = s.size() < 65535 ? s.size() : 65535;
    u16(uint16_t(n));
    bytes(s.data(), n);
  }

 private:
  void put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(uint8_t(v >> (8 * i)));
  }
  std::vector<uint8_t>& out_;
};

// Every read past the end fails and leaves the reader failed; callers check
// ok() once at the end.
class ByteReader {
 public:
  ByteReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  uint8_t u8() { return uint8_t(get(1)); }
  uint16_t u16() { return uint16_t(get(2)); }
  uint32_t u32() { return uint32_t(get(4)); }
  uint64_t u64() { return get(8); }
  int32_t i32() { return int32_t(u32()); }
  int64_t i64() { return int64_t(u64()); }
  float f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  // Points at the next n bytes (null when they are not there).
  const uint8_t* take(size_t n) {
    if (!ok_ || n > n_ - pos_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* at = p_ + pos_;
    pos_ += n;
    return at;
  }
  std::string text() {
    const size_t n = u16();
    const uint8_t* at = take(n);
    return at ? std::string(reinterpret_cast<const char*>(at), n) : std::string();
  }
  size_t remaining() const { return ok_ ? n_ - pos_ : 0; }
  bool ok() const { return ok_; }

 private:
  uint64_t get(int n) {
    const uint8_t* at = take(size_t(n));
    if (!at) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(at[i]) << (8 * i);
    return v;
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace ndi_rt
