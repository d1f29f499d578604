#include "lzmat.h"

#include <cstring>

namespace {

// Output beyond this count switches the distance field to its long forms.
constexpr size_t kShortDistanceRegion = 2176;
constexpr uint32_t kStoredRunLength = 65808;

// A nibble cursor over the input. Fields are read little-endian from the
// current nibble; bytes past the end read as zero, and the callers check
// that a field they consume lies wholly inside the input.
class NibbleReader {
 public:
  NibbleReader(const uint8_t* in, size_t length) : in_(in), length_(length), total_(2 * length) {}

  size_t remaining() const { return total_ - pos_; }  // in nibbles
  bool onByteBoundary() const { return (pos_ & 1) == 0; }
  size_t bytePos() const { return pos_ >> 1; }

  // The next 24 bits from the current nibble (zeros past the end).
  uint32_t peek() const {
    const size_t b = pos_ >> 1;
    uint32_t v;
    if (b + 4 <= length_) {
      v = uint32_t(in_[b]) | uint32_t(in_[b + 1]) << 8 | uint32_t(in_[b + 2]) << 16 | uint32_t(in_[b + 3]) << 24;
    } else {
      v = 0;
      for (size_t i = 0; b + i < length_ && i < 4; ++i) v |= uint32_t(in_[b + i]) << (8 * i);
    }
    return (v >> ((pos_ & 1) * 4)) & 0xFFFFFF;
  }
  void skip(size_t nibbles) { pos_ += nibbles; }
  // A field of `nibbles` (at most 6) that the caller knows is inside the input.
  uint32_t take(size_t nibbles) {
    const uint32_t v = peek() & ((1u << (4 * nibbles)) - 1);
    pos_ += nibbles;
    return v;
  }

 private:
  const uint8_t* in_;
  size_t length_;
  size_t total_;
  size_t pos_ = 0;
};

struct Distance {
  uint32_t value;
  size_t nibbles;  // width of its field
  uint32_t field;  // the field's bits as read
};

Distance readDistanceForm(uint32_t bits, size_t output) {
  const uint32_t d = bits & 0xFFFF;
  if (output <= kShortDistanceRegion) {
    if (d & 1) return {((d >> 1) & 0x7FF) + 129, 3, d & 0xFFF};
    return {((d >> 1) & 0x7F) + 1, 2, d & 0xFF};
  }
  switch (d & 3) {
    case 0:
      return {((d >> 2) & 0x3F) + 1, 2, d & 0xFF};
    case 1:
      return {((d >> 2) & 0x3FF) + 65, 3, d & 0xFFF};
    case 2:
      return {(d >> 2) + 1089, 4, d};
    default: {
      const uint32_t high = (bits >> 16) & 0xF;
      return {(d >> 2) + 16384 * high + 17473, 5, bits & 0xFFFFF};
    }
  }
}

}  // namespace

int Lzmat_DecodeBlock(const uint8_t* in, size_t in_length, uint8_t* out, size_t out_limit, size_t* out_length) {
  size_t o = 0;
  *out_length = 0;
  if (in_length == 0) return kLzmatOk;
  if (out_limit == 0) return kLzmatMatchTooLong;
  out[o++] = in[0];
  NibbleReader r(in + 1, in_length - 1);
  // An item needs at least 8 bits: a lone nibble at the end is padding.
  while (r.remaining() >= 2) {
    uint8_t tag = uint8_t(r.take(2));
    for (int item = 0; item < 8 && r.remaining() >= 2; ++item, tag = uint8_t(tag << 1)) {
      if (o == out_limit) {
        // An item after the output is full would be dropped unseen.
        *out_length = o;
        return kLzmatMatchTooLong;
      }
      if ((tag & 0x80) == 0) {
        out[o++] = uint8_t(r.take(2));
        continue;
      }
      const Distance dist = readDistanceForm(r.peek(), o);
      if (r.remaining() < dist.nibbles) {
        *out_length = o;
        return kLzmatDistanceCut;
      }
      r.skip(dist.nibbles);

      if (r.remaining() < 1) {
        *out_length = o;
        return kLzmatLengthCut;
      }
      uint32_t length = r.take(1);
      if (length < 15) {
        length += 3;
      } else {
        if (r.remaining() < 2) {
          *out_length = o;
          return kLzmatLengthCut;
        }
        length = r.take(2);
        if (length < 255) {
          length += 18;
        } else {
          if (r.remaining() < 4) {
            *out_length = o;
            return kLzmatLongLengthCut;
          }
          length = r.take(4) + 273;
        }
      }

      if (length == kStoredRunLength) {
        // The run's size hides in the top six bits of the distance field and
        // the tag bits not used yet; the run starts on a byte boundary and is
        // followed by a new tag.
        const uint32_t t = ((dist.field >> (4 * dist.nibbles - 6)) & 0x3F) << 7;
        if (!r.onByteBoundary()) r.skip(1);
        const size_t bytes = 8 * (size_t(t) + (tag & 0x7F) + 4);
        if (bytes > out_limit - o || bytes > in_length - 1 - r.bytePos()) {
          *out_length = o;
          return kLzmatStoredRunTooLong;
        }
        std::memcpy(out + o, in + 1 + r.bytePos(), bytes);
        o += bytes;
        r.skip(2 * bytes);
        break;
      }

      if (dist.value > o) {
        *out_length = o;
        return kLzmatDistanceTooFar;
      }
      if (length > out_limit - o) {
        *out_length = o;
        return kLzmatMatchTooLong;
      }
      const uint8_t* from = out + o - dist.value;
      if (dist.value >= length) {
        std::memcpy(out + o, from, length);
      } else {
        // Overlapping: each byte may be one just written.
        for (uint32_t i = 0; i < length; ++i) out[o + i] = from[i];
      }
      o += length;
    }
  }
  *out_length = o;
  return kLzmatOk;
}
