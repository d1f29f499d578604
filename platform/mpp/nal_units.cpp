#include "nal_units.h"

#include <algorithm>
#include <iterator>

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

// Bits of a unit's payload, the emulation prevention bytes (00 00 03) left
// out. Reading past the end sets ok to false.
class Bits {
 public:
  Bits(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok = true;

  uint32_t bit() {
    if (bit_ == 0 && !nextByte()) return 0;
    --bit_;
    return (byte_ >> bit_) & 1u;
  }
  uint32_t bits(int n) {
    uint32_t v = 0;
    while (n-- > 0) v = (v << 1) | bit();
    return v;
  }
  void skip(int n) { bits(n); }
  // Exp-Golomb; values of more than 32 bits are taken as a reading failure.
  uint64_t ue() {
    int zeros = 0;
    while (ok && bit() == 0)
      if (++zeros > 32) ok = false;
    return ok ? (uint64_t(1) << zeros) - 1 + bits(zeros) : 0;
  }
  int64_t se() {
    const uint64_t v = ue();
    return (v & 1) ? int64_t((v + 1) / 2) : -int64_t(v / 2);
  }

 private:
  bool nextByte() {
    if (at_ >= 2 && at_ < size_ && data_[at_] == 3 && data_[at_ - 1] == 0 && data_[at_ - 2] == 0) ++at_;
    if (at_ >= size_) {
      ok = false;
      return false;
    }
    byte_ = data_[at_++];
    bit_ = 8;
    return true;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint32_t byte_ = 0;
  int bit_ = 0;
};

bool h264_sps_size(Bits& b, uint64_t* width, uint64_t* height) {
  const uint32_t profile = b.bits(8);
  b.skip(16);  // constraint flags, level
  b.ue();      // seq_parameter_set_id
  // The profiles whose parameter sets carry the chroma format, bit depths and
  // scaling lists, as libavcodec reads them.
  static const uint32_t kHighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 144};
  if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) != std::end(kHighProfiles)) {
    const uint64_t chroma = b.ue();
    if (chroma == 3) b.skip(1);  // separate_colour_plane_flag
    b.ue();                      // bit depths
    b.ue();
    b.skip(1);      // qpprime_y_zero_transform_bypass_flag
    if (b.bit()) {  // seq_scaling_matrix_present_flag
      for (int i = 0; i < (chroma == 3 ? 12 : 8) && b.ok; ++i) {
        if (!b.bit()) continue;
        int64_t last = 8, next = 8;
        for (int j = 0; j < (i < 6 ? 16 : 64) && next != 0 && b.ok; ++j) {
          next = (last + b.se()) & 0xff;
          if (next != 0) last = next;
        }
      }
    }
  }
  b.ue();  // log2_max_frame_num_minus4
  const uint64_t poc_type = b.ue();
  if (poc_type == 0) {
    b.ue();
  } else if (poc_type == 1) {
    b.skip(1);
    b.se();
    b.se();
    const uint64_t cycle = b.ue();
    for (uint64_t i = 0; i < cycle && b.ok; ++i) b.se();
  }
  b.ue();     // max_num_ref_frames
  b.skip(1);  // gaps_in_frame_num_value_allowed_flag
  const uint64_t mbs_wide = b.ue() + 1, map_units_high = b.ue() + 1;
  const uint64_t frame_mbs_only = b.bit();
  *width = mbs_wide * 16;
  *height = map_units_high * 16 * (2 - frame_mbs_only);
  return b.ok;
}

bool hevc_sps_size(Bits& b, uint64_t* width, uint64_t* height) {
  b.skip(4);  // sps_video_parameter_set_id
  const int sub_layers = int(b.bits(3));
  b.skip(1);
  // profile_tier_level: the general profile (88 bits) and level, then what
  // each sub-layer says it carries.
  b.skip(88 + 8);
  int profile_present = 0, level_present = 0;
  for (int i = 0; i < sub_layers; ++i) {
    profile_present += int(b.bit());
    level_present += int(b.bit());
  }
  if (sub_layers > 0) b.skip(2 * (8 - sub_layers));
  b.skip(88 * profile_present);
  b.skip(8 * level_present);
  b.ue();                      // sps_seq_parameter_set_id
  if (b.ue() == 3) b.skip(1);  // chroma_format_idc, separate_colour_plane_flag
  *width = b.ue();
  *height = b.ue();
  return b.ok;
}

}  // namespace

bool sps_picture_size(const NalUnit& sps, bool hevc, uint64_t* width, uint64_t* height) {
  const size_t header = hevc ? 2 : 1;
  if (sps.payload_size <= header) return false;
  Bits b(sps.payload + header, sps.payload_size - header);
  return hevc ? hevc_sps_size(b, width, height) : h264_sps_size(b, width, height);
}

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
