/*
 * Turns scripted tokens or raw data into LZMAT blocks and record streams for the decoder's tests.
 * LzmatEncodeRecords cuts data into pieces for LzmatEncode, which picks tokens with MatchFinder
 * and passes them to LzmatEncodeTokens, where NibbleWriter lays down the bits. LzmatExpandTokens
 * works from the same tokens without the bit format, so its result can check a decoder. Encoding
 * follows two running values: the bytes output so far, which choose the distance forms, and the
 * item's place in its tag, which limits stored runs.
 */
#include "lzmat_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {

// Also the farthest distance the short forms reach: 129 plus an 11-bit field of at most 2047.
constexpr size_t kShortRegion = 2176;
// One below 273 + 0xFFFF = 65808, the value that marks a stored run.
constexpr uint32_t kLongestLength = 65807;
constexpr uint32_t kFarthest = 17473 + (1u << 18) - 1;

[[noreturn]] void scriptError(const char* what, uint32_t value) {
  fprintf(stderr, "LzmatEncodeTokens: %s (%u)\n", what, value);
  abort();
}

// Nibbles appended low half first, as the decoder reads them.
class NibbleWriter {
 public:
  explicit NibbleWriter(uint8_t first) : bytes_{first}, nibbles_(2) {}
  void put(uint32_t value, int nibbles) {
    for (int i = 0; i < nibbles; ++i) {
      const uint8_t v = uint8_t((value >> (4 * i)) & 0xF);
      if (nibbles_ % 2 == 0)
        bytes_.push_back(v);
      else
        bytes_.back() = uint8_t(bytes_.back() | v << 4);
      ++nibbles_;
    }
  }
  // Overwrites nibbles already put and leaves the end where it is. It counts in nibbles because a
  // tag can begin in a high half: a tag with seven literals and one two-nibble distance with a
  // one-nibble length takes 2 + 14 + 3 = 19 nibbles.
  void setAt(size_t nibble, uint32_t value, int nibbles) {
    for (int i = 0; i < nibbles; ++i, ++nibble) {
      const uint8_t v = uint8_t((value >> (4 * i)) & 0xF);
      uint8_t& b = bytes_[nibble / 2];
      b = nibble % 2 == 0 ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | v << 4);
    }
  }
  void alignToByte() {
    if (nibbles_ % 2) put(0, 1);
  }
  size_t position() const { return nibbles_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  size_t nibbles_;
};

// The form depends on output, the bytes produced before this match, so callers must add the match
// length only afterwards. The low bit, or the low two bits in the long region, tell the reader how
// many nibbles follow: distance 3 is 0x04 in the short region and 0x08 in the long one.
void putDistance(NibbleWriter& w, uint32_t d, size_t output) {
  if (output <= kShortRegion) {
    if (d >= 1 && d <= 128) return w.put((d - 1) << 1, 2);
    if (d >= 129 && d <= 2176) return w.put(((d - 129) << 1) | 1, 3);
  } else {
    if (d >= 1 && d <= 64) return w.put((d - 1) << 2, 2);
    if (d >= 65 && d <= 1088) return w.put(((d - 65) << 2) | 1, 3);
    if (d >= 1089 && d <= 17472) return w.put(((d - 1089) << 2) | 2, 4);
    if (d >= 17473 && d <= kFarthest) {
      const uint32_t v = d - 17473;
      return w.put(((v & 0x3FFF) << 2) | 3 | (v >> 14) << 16, 5);
    }
  }
  scriptError("distance out of range", d);
}

// The top value of each field is the escape to the next, so 272 ends the 8-bit form with 254.
// Length 19 is 15 then 1; length 299 is 15, 255, then 26.
void putLength(NibbleWriter& w, uint32_t n) {
  if (n >= 3 && n <= 17) return w.put(n - 3, 1);
  if (n >= 18 && n <= 272) {
    w.put(15, 1);
    return w.put(n - 18, 2);
  }
  if (n >= 273 && n <= kLongestLength) {
    w.put(15, 1);
    w.put(255, 2);
    return w.put(n - 273, 4);
  }
  scriptError("length out of range", n);
}

// The longest earlier match at pos through 3-byte hash chains.
struct MatchFinder {
  const uint8_t* data;
  size_t length;
  std::unordered_map<uint32_t, std::vector<size_t>> chains;
  // Positions below this have been considered for chains; it never moves back, even when best is
  // asked about an earlier pos.
  size_t indexed = 0;

  uint32_t key(size_t p) const { return uint32_t(data[p]) | uint32_t(data[p + 1]) << 8 | uint32_t(data[p + 2]) << 16; }
  void indexUpTo(size_t pos) {
    for (; indexed < pos && indexed + 2 < length; ++indexed) chains[key(indexed)].push_back(indexed);
  }
  // (distance, length) of the best match, length 0 when none of 3 or more.
  std::pair<uint32_t, uint32_t> best(size_t pos) {
    indexUpTo(pos);
    if (pos + 2 >= length) return {0, 0};
    auto it = chains.find(key(pos));
    if (it == chains.end()) return {0, 0};
    const uint32_t farthest = pos <= kShortRegion ? uint32_t(kShortRegion) : kFarthest;
    uint32_t bestLen = 0, bestDist = 0;
    int tried = 0;
    // Newest first, and only a longer match replaces the best, so equal lengths keep the shortest
    // distance. At most 64 candidates are compared, which bounds the work on repetitive data.
    for (auto c = it->second.rbegin(); c != it->second.rend() && tried < 64; ++c) {
      if (*c >= pos) continue;  // indexed ahead by an earlier look-ahead
      ++tried;
      const uint32_t dist = uint32_t(pos - *c);
      if (dist > farthest) break;
      // The source may run on past pos into the bytes being matched, which is how a run of one
      // byte becomes a match of distance 1.
      uint32_t n = 0;
      while (pos + n < length && n < kLongestLength && data[pos + n] == data[*c + n]) ++n;
      if (n > bestLen) {
        bestLen = n;
        bestDist = dist;
      }
    }
    return bestLen >= 3 ? std::make_pair(bestDist, bestLen) : std::make_pair(0u, 0u);
  }
};

}  // namespace

std::vector<uint8_t> LzmatEncodeTokens(uint8_t first, const std::vector<LzmatToken>& tokens) {
  NibbleWriter w(first);
  size_t output = 1;
  int item = 8;  // a tag begins with the first token
  bool tagOpen = false;
  size_t tagAt = 0;
  uint32_t tag = 0;
  for (const LzmatToken& t : tokens) {
    if (item == 8) {
      // The tag's bits are known only once its items are written, so it goes in as zeros and is
      // filled in when the next tag opens or the tokens end.
      if (tagOpen) w.setAt(tagAt, tag, 2);
      tagOpen = true;
      tagAt = w.position();
      w.put(0, 2);
      tag = 0;
      item = 0;
    }
    switch (t.kind) {
      case LzmatToken::Literal:
        w.put(t.byte, 2);
        ++output;
        ++item;
        break;
      case LzmatToken::Match:
        if (t.length == 65808) scriptError("length 65808 is the stored-run mark", t.length);
        tag |= 0x80u >> item;
        putDistance(w, t.distance, output);
        putLength(w, t.length);
        output += t.length;
        ++item;
        break;
      case LzmatToken::Stored: {
        // Its size is 8 x (top x 128 + the tag bits after this item + 4).
        const size_t bytes = t.stored.size();
        if (bytes % 8 != 0 || t.storedTop > 63) scriptError("stored run not a multiple of 8", uint32_t(bytes));
        // r is the part of the size left to the tag. Only the 7 - item bits after this one are
        // free and they stand for r >> item, so the low item bits of r must be zero. At item 1, 48
        // bytes give r = 6 - 4 = 2 and the tag gains 0x40 | 1.
        const long r = long(bytes / 8) - 4 - long(t.storedTop) * 128;
        if (r < 0 || r > 127 || r % (1L << item) != 0) scriptError("stored run size not expressible", uint32_t(bytes));
        tag |= (0x80u >> item) | uint32_t(r >> item);
        // The low two bits stay clear, which selects the two-nibble distance form in both regions.
        w.put(t.storedTop << 2, 2);
        w.put(15, 1);
        w.put(255, 2);
        w.put(0xFFFF, 4);
        w.alignToByte();
        for (uint8_t b : t.stored) w.put(b, 2);
        output += bytes;
        item = 8;
        break;
      }
    }
  }
  if (tagOpen) w.setAt(tagAt, tag, 2);
  return w.take();
}

std::vector<uint8_t> LzmatExpandTokens(uint8_t first, const std::vector<LzmatToken>& tokens) {
  std::vector<uint8_t> out{first};
  for (const LzmatToken& t : tokens) {
    switch (t.kind) {
      case LzmatToken::Literal:
        out.push_back(t.byte);
        break;
      case LzmatToken::Match:
        // Byte by byte, so an overlapping match reads bytes it has just appended. Each distance
        // must lie from 1 to the size so far.
        for (uint32_t i = 0; i < t.length; ++i) out.push_back(out[out.size() - t.distance]);
        break;
      case LzmatToken::Stored:
        out.insert(out.end(), t.stored.begin(), t.stored.end());
        break;
    }
  }
  return out;
}

std::vector<uint8_t> LzmatEncode(const uint8_t* data, size_t length, bool with_runs) {
  if (length == 0) return {};
  MatchFinder finder{data, length, {}, 0};
  std::vector<LzmatToken> tokens;
  int item = 0;  // position of the next token in its tag
  size_t pos = 1;
  while (pos < length) {
    const auto [dist, len] = finder.best(pos);
    if (len >= 3) {
      tokens.push_back(LzmatToken::match(dist, len));
      pos += len;
      item = (item + 1) % 8;
      continue;
    }
    // Only the first item leaves all seven tag bits free, so any multiple of 8 from 32 to 1048
    // bytes, 8 x (127 + 4), can be expressed with the top bits zero.
    if (with_runs && item == 0) {
      size_t stretch = 1;
      while (pos + stretch < length && stretch < 1048 && finder.best(pos + stretch).second < 3) ++stretch;
      // Rounded down: a stretch of 45 gives a run of 40, and the other 5 bytes are taken up again
      // by the loop.
      const size_t bytes = stretch / 8 * 8;
      if (bytes >= 32) {
        tokens.push_back(LzmatToken::run(std::vector<uint8_t>(data + pos, data + pos + bytes)));
        pos += bytes;
        continue;  // a new tag follows a run
      }
    }
    tokens.push_back(LzmatToken::literal(data[pos]));
    ++pos;
    item = (item + 1) % 8;
  }
  return LzmatEncodeTokens(data[0], tokens);
}

std::vector<uint8_t> LzmatEncodeRecords(const uint8_t* data, size_t length) {
  std::vector<uint8_t> records;
  auto add = [&](auto&& self, const uint8_t* piece, size_t n) -> void {
    const std::vector<uint8_t> block = LzmatEncode(piece, n);
    size_t l = 0;
    std::vector<uint8_t> body;
    if (block.size() < 1024) {
      body = block;
    } else if (n == 1024) {
      // A length of 1024 means raw bytes, so only a full piece can be stored this way. A shorter
      // piece whose block reaches 1024 is halved below until its blocks fit: 1023 bytes become 511
      // and 512.
      body.assign(piece, piece + n);
    } else {
      self(self, piece, n / 2);
      self(self, piece + n / 2, n - n / 2);
      return;
    }
    l = body.size();
    records.push_back(uint8_t(l));
    records.push_back(uint8_t(l >> 8));
    records.insert(records.end(), body.begin(), body.end());
  };
  for (size_t at = 0; at < length; at += 1024) add(add, data + at, std::min<size_t>(1024, length - at));
  return records;
}
