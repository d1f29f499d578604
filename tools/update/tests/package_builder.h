// Builds Rockchip update.img packages from the package layout, for tests and
// benchmarks: an outer "RKFW" header naming where the inner image starts, the
// inner image header with its item records, and each item's data (distinct
// pseudo-random bytes) at its own position. Numbers little-endian.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PackageItem {
  std::string name = "";  // placed in the 32-byte name field; 32 characters leave no NUL
  uint32_t size = 0;      // bytes of data placed, and the record's 32-bit size field
  bool wide = false;      // the 64-bit form: 'H' at file-name byte 55
  uint32_t high = 0;      // file-name bytes 56-59: the high half of the size when wide
};

struct PackageLayout {
  std::vector<PackageItem> items;               // records beyond 16 go where a 17th slot would be
  uint32_t inner_offset = 0x200;                // of the inner image
  std::optional<int32_t> count = std::nullopt;  // the header's item count; default: the number of items
  std::string magic = "RKFW";
  std::optional<uint64_t> keep = std::nullopt;  // cut the package to this many bytes
};

struct BuiltPackage {
  std::string bytes;
  std::vector<uint64_t> data_offsets;  // where each item's data starts in the package
};

inline void put_le32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

// Distinct, reproducible bytes for item `index`.
inline std::string item_data(size_t index, uint32_t size) {
  std::string data(size, '\0');
  uint64_t state = 0x9E3779B97F4A7C15ull * (index + 1);
  for (uint32_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    data[i] = static_cast<char>(state >> 24);
  }
  return data;
}

inline BuiltPackage build_package(const PackageLayout& layout) {
  constexpr size_t kInnerHeader = 1932, kTable = 140, kRecord = 112;
  const size_t n = layout.items.size();
  // Data after the header (and any records past it), at uneven gaps so that a
  // reader using the wrong base or a running offset lands on the wrong bytes.
  size_t records_end = std::max(kInnerHeader, kTable + n * kRecord);
  std::vector<uint64_t> positions;
  uint64_t position = records_end + 301;
  for (size_t i = 0; i < n; ++i) {
    positions.push_back(position);
    position += layout.items[i].size + 97 + 37 * i;
  }

  BuiltPackage built;
  std::string& out = built.bytes;
  out.assign(layout.inner_offset + position, '\0');
  out.replace(0, std::min<size_t>(4, layout.magic.size()), layout.magic.substr(0, 4));
  put_le32(out, 33, layout.inner_offset);

  const size_t inner = layout.inner_offset;
  out.replace(inner, 4, "RKAF");
  put_le32(out, inner + 136, static_cast<uint32_t>(layout.count.value_or(static_cast<int32_t>(n))));
  for (size_t i = 0; i < n; ++i) {
    const PackageItem& item = layout.items[i];
    size_t record = inner + kTable + i * kRecord;
    out.replace(record, std::min<size_t>(32, item.name.size()), item.name.substr(0, 32));
    std::string file = item.name.substr(0, 20) + ".img";
    out.replace(record + 32, file.size(), file);
    put_le32(out, record + 92, item.size);                            // flash size
    put_le32(out, record + 96, static_cast<uint32_t>(positions[i]));  // position
    put_le32(out, record + 100, 0x4000 + 0x1000 * uint32_t(i));       // flash address
    put_le32(out, record + 104, (item.size + 2047) / 2048 * 2048);    // padded size
    put_le32(out, record + 108, item.size);                           // size
    if (item.wide) out[record + 87] = 'H';
    put_le32(out, record + 88, item.high);
    built.data_offsets.push_back(inner + positions[i]);
    out.replace(inner + positions[i], item.size, item_data(i, item.size));
  }
  if (layout.keep && *layout.keep < out.size()) out.resize(*layout.keep);
  return built;
}
