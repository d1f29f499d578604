// Test-side reader of ISO base media files: the box tree as the file holds
// it, and the few fields the tests look at. Written from the box layouts, not
// from the writer.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_bytes.h"

struct Mp4Box {
  std::string type;
  uint64_t offset = 0;  // of the box in the file
  uint64_t size = 0;
  uint64_t body = 0;  // offset of what follows the header (and version/flags for full boxes)
  std::vector<Mp4Box> children;
};

struct Mp4Read {
  std::vector<uint8_t> bytes;
  std::vector<Mp4Box> boxes;  // top level
  bool whole = true;          // the top-level boxes end exactly at the end of the file

  uint32_t u8(uint64_t at) const { return bytes[at]; }
  uint32_t u16(uint64_t at) const { return uint32_t(bytes[at]) << 8 | bytes[at + 1]; }
  uint32_t u32(uint64_t at) const { return u16(at) << 16 | u16(at + 2); }
  uint64_t u64(uint64_t at) const { return uint64_t(u32(at)) << 32 | u32(at + 4); }

  // Every box of a path such as "moof/traf/trun", in file order.
  std::vector<const Mp4Box*> all(const std::string& path) const {
    std::vector<const Mp4Box*> out;
    collect(boxes, path, &out);
    return out;
  }
  const Mp4Box* first(const std::string& path) const {
    auto found = all(path);
    return found.empty() ? nullptr : found.front();
  }
  std::vector<std::string> topTypes() const {
    std::vector<std::string> t;
    for (const Mp4Box& b : boxes) t.push_back(b.type);
    return t;
  }

 private:
  static void collect(const std::vector<Mp4Box>& list, const std::string& path, std::vector<const Mp4Box*>* out) {
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const Mp4Box& b : list) {
      if (b.type != head) continue;
      if (slash == std::string::npos) {
        out->push_back(&b);
      } else {
        collect(b.children, path.substr(slash + 1), out);
      }
    }
  }
};

namespace mp4_reader_detail {

inline bool isContainer(const std::string& t) {
  static const char* kContainers[] = {"moov", "trak", "mdia", "minf", "stbl", "dinf",
                                      "mvex", "moof", "traf", "mfra", "edts", "udta"};
  for (const char* c : kContainers) {
    if (t == c) return true;
  }
  return false;
}

inline bool isFull(const std::string& t) {
  static const char* kFull[] = {"mvhd", "tkhd", "mdhd", "hdlr", "vmhd", "smhd", "dref", "stsd",
                                "stts", "stsc", "stsz", "stco", "mehd", "trex", "mfhd", "tfhd",
                                "tfdt", "trun", "tfra", "mfro", "esds", "iods", "url "};
  for (const char* c : kFull) {
    if (t == c) return true;
  }
  return false;
}

inline std::vector<Mp4Box> parse(const Mp4Read& r, uint64_t begin, uint64_t end, bool* whole) {
  std::vector<Mp4Box> out;
  uint64_t at = begin;
  while (at + 8 <= end) {
    Mp4Box b;
    b.offset = at;
    b.size = r.u32(at);
    b.type.assign(reinterpret_cast<const char*>(&r.bytes[at + 4]), 4);
    uint64_t header = 8;
    if (b.size == 1 && at + 16 <= end) {
      b.size = r.u64(at + 8);
      header = 16;
    }
    if (b.size < header || at + b.size > end) break;
    b.body = at + header + (isFull(b.type) ? 4 : 0);
    if (isContainer(b.type)) {
      bool inner = true;
      b.children = parse(r, at + header, at + b.size, &inner);
      *whole = *whole && inner;
    } else if (b.type == "stsd") {
      bool inner = true;
      b.children = parse(r, b.body + 4, at + b.size, &inner);
      for (Mp4Box& entry : b.children) {
        // Sample entries: their own fields, then boxes (avcC, esds).
        const uint64_t fields = entry.type == "avc1" ? 78 : entry.type == "mp4a" ? 28 : 0;
        if (fields) entry.children = parse(r, entry.offset + 8 + fields, entry.offset + entry.size, &inner);
      }
    }
    out.push_back(std::move(b));
    at += out.back().size;
  }
  if (at != end) *whole = false;
  return out;
}

}  // namespace mp4_reader_detail

inline Mp4Read read_mp4(const std::string& path) {
  Mp4Read r;
  r.bytes = file_bytes(path);
  r.boxes = mp4_reader_detail::parse(r, 0, r.bytes.size(), &r.whole);
  return r;
}

// One sample of a track fragment run.
struct Mp4RunSample {
  uint32_t duration = 0, size = 0, flags = 0;
};

// The samples of a trun (fields present by its flags; defaults left 0).
inline std::vector<Mp4RunSample> trun_samples(const Mp4Read& r, const Mp4Box& trun) {
  const uint32_t flags = r.u32(trun.offset + 8) & 0xFFFFFF;
  uint64_t at = trun.body;
  const uint32_t count = r.u32(at);
  at += 4;
  if (flags & 0x001) at += 4;
  if (flags & 0x004) at += 4;
  std::vector<Mp4RunSample> out;
  for (uint32_t i = 0; i < count; ++i) {
    Mp4RunSample s;
    if (flags & 0x100) s.duration = r.u32(at), at += 4;
    if (flags & 0x200) s.size = r.u32(at), at += 4;
    if (flags & 0x400) s.flags = r.u32(at), at += 4;
    if (flags & 0x800) at += 4;
    out.push_back(s);
  }
  return out;
}

// A sample flag word that marks a sync sample.
inline bool mp4_is_sync(uint32_t flags) { return (flags & 0x00010000) == 0 && (flags & 0x03000000) != 0x01000000; }
