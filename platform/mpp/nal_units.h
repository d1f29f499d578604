// Annex-B NAL units of H.264 and H.265 byte streams.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpp {

struct NalUnit {
  const uint8_t* start;    // its start code
  size_t size;             // start code included
  const uint8_t* payload;  // the NAL header
  size_t payload_size;
  int type(bool hevc) const {
    if (payload_size == 0) return -1;
    return hevc ? (payload[0] >> 1) & 0x3f : payload[0] & 0x1f;
  }
};

// Units in order; bytes before the first start code are skipped.
std::vector<NalUnit> split_nal_units(const uint8_t* data, size_t size);

// The coded picture size a sequence parameter set declares (H.264: its
// macroblocks, both fields of an interlaced picture; H.265: luma samples).
// false when the unit ends before the size.
bool sps_picture_size(const NalUnit& sps, bool hevc, uint64_t* width, uint64_t* height);

inline bool is_sps(int type, bool hevc) { return type == (hevc ? 33 : 7); }
inline bool is_parameter_set(int type, bool hevc) {
  return hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
}
inline bool is_sei(int type, bool hevc) { return hevc ? (type == 39 || type == 40) : type == 6; }
inline bool is_slice(int type, bool hevc) { return hevc ? type <= 31 : (type >= 1 && type <= 5); }

}  // namespace mpp
