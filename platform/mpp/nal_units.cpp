#include "nal_units.h"

namespace mpp {
namespace {

// Offset of the next 00 00 01 at or after from, and the start code's length
// (4 when a zero byte precedes it); size when there is none.
size_t next_start_code(const uint8_t* d, size_t size, size_t from, size_t* code_length) {
  for (size_t i = from; i + 3 <= size; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
      if (i > from && d[i - 1] == 0) {
        *code_length = 4;
        return i - 1;
      }
      *code_length = 3;
      return i;
    }
  }
  *code_length = 0;
  return size;
}

}  // namespace

std::vector<NalUnit> split_nal_units(const uint8_t* data, size_t size) {
  std::vector<NalUnit> units;
  if (!data) return units;
  size_t code = 0;
  size_t at = next_start_code(data, size, 0, &code);
  while (at < size) {
    const size_t payload = at + code;
    size_t next_code = 0;
    size_t next = next_start_code(data, size, payload, &next_code);
    units.push_back(NalUnit{data + at, next - at, data + payload, next - payload});
    at = next;
    code = next_code;
  }
  return units;
}

}  // namespace mpp
