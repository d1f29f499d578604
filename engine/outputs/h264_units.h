// H.264 access units as the encoder hands them over (Annex B: NAL units
// behind three- or four-byte start codes) turned into the form files store:
// every NAL unit behind its own 32-bit big-endian length.
#pragma once
#include <cstddef>
#include <cstdint>

// What one unit holds. The parameter-set pointers point into the unit (the
// first of each kind, without start code); null when absent.
struct H264UnitInfo {
  const uint8_t* sps = nullptr;
  size_t sps_size = 0;
  const uint8_t* pps = nullptr;
  size_t pps_size = 0;
  bool idr = false;    // an IDR slice (type 5)
  bool slice = false;  // any coded slice (types 1-5)
  size_t nal_count = 0;
};

// Bytes h264_to_length_prefixed may write for an input of size bytes.
constexpr size_t h264_length_prefixed_bound(size_t size) { return size + size / 3 + 4; }

// Writes the unit's NAL units, each behind its length, to out (which holds at
// least h264_length_prefixed_bound(size) bytes), fills info and returns the
// bytes written. Bytes before the first start code are not part of any unit.
size_t h264_to_length_prefixed(const uint8_t* unit, size_t size, uint8_t* out, H264UnitInfo* info);
