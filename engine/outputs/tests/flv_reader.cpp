/*
 * Reads a whole FLV file into memory and splits it into tags, then decodes the AMF0 body of a
 * script tag into named values. Both parsers stop at the first bytes that do not fit and return
 * what they have so far. A caller tells a full parse from a partial one by header_ok, whole and
 * ended.
 */
#include "flv_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "file_bytes.h"

namespace {

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

}  // namespace

FlvRead read_flv(const std::string& path) {
  const std::vector<uint8_t> b = file_bytes(path);
  FlvRead r;
  r.size = b.size();
  // The 13 bytes are the 9-byte file header and the back-pointer before the first tag, which must
  // be 0.
  if (b.size() < 13 || memcmp(b.data(), "FLV\x01", 4) != 0 || be(&b[5], 4) != 9 || be(&b[9], 4) != 0) return r;
  r.header_ok = true;
  r.flags = b[4];
  size_t at = 13;
  while (at + 11 <= b.size()) {
    FlvReadTag t;
    t.type = b[at];
    const uint32_t size = be(&b[at + 1], 3);
    t.stamp = be(&b[at + 4], 3) | uint32_t(b[at + 7]) << 24;
    t.offset = at;
    // A 5-byte body must be followed by a back-pointer of 16; on a mismatch the tag is dropped and
    // whole stays false.
    if (at + 11 + size + 4 > b.size() || be(&b[at + 11 + size], 4) != 11 + size) break;
    t.data.assign(b.begin() + long(at + 11), b.begin() + long(at + 11 + size));
    r.tags.push_back(std::move(t));
    at += 11 + size + 4;
  }
  r.whole = at == b.size();
  return r;
}

FlvMetadata parse_metadata(const FlvReadTag& script) {
  FlvMetadata m;
  const std::vector<uint8_t>& d = script.data;
  size_t at = 0;
  auto string = [&](std::string* out) {
    if (at + 2 > d.size()) return false;
    const size_t n = be(&d[at], 2);
    if (at + 2 + n > d.size()) return false;
    out->assign(reinterpret_cast<const char*>(&d[at + 2]), n);
    at += 2 + n;
    return true;
  };
  if (d.size() < 1 || d[at++] != 0x02 || !string(&m.name)) return m;
  if (at + 5 > d.size() || d[at] != 0x08) return m;
  m.count = be(&d[at + 1], 4);
  at += 5;
  while (at < d.size()) {
    std::string key;
    if (!string(&key)) return m;
    if (key.empty()) {
      m.ended = at < d.size() && d[at] == 0x09;
      return m;
    }
    AmfValue v;
    if (at >= d.size()) return m;
    const uint8_t marker = d[at++];
    if (marker == 0x00 && at + 8 <= d.size()) {
      uint64_t bits = uint64_t(be(&d[at], 4)) << 32 | be(&d[at + 4], 4);
      memcpy(&v.number, &bits, 8);
      v.type = 0;
      // The marker is already consumed, so the offset is that of the first byte of the double.
      if (key == "duration") m.duration_offset = at;
      if (key == "filesize") m.filesize_offset = at;
      at += 8;
    } else if (marker == 0x01 && at < d.size()) {
      v.type = 1;
      v.boolean = d[at++] != 0;
    } else if (marker == 0x02) {
      v.type = 2;
      if (!string(&v.text)) return m;
    } else {
      return m;
    }
    m.entries.emplace_back(key, v);
  }
  return m;
}
