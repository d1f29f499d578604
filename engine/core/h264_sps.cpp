#include "h264_sps.h"

#include <algorithm>
#include <vector>

namespace {

// Parameter sets come from files on USB disks: nothing read from them sizes
// an allocation or a loop without a bound.
constexpr uint32_t kMaxSpsBytes = 64 * 1024;
constexpr uint32_t kMaxRefFramesInCycle = 255;  // the standard's limit
// Sides beyond the largest level's frame size (sqrt(8 x 139264) macroblocks).
constexpr uint32_t kMaxMbsPerSide = 1055;

struct Reader {
  const uint8_t* bytes;
  uint32_t count;
  uint32_t pos = 0;
  uint32_t u(uint32_t n) { return h264_read_bits(n, bytes, count, &pos); }
  uint32_t ue() { return h264_read_ue(bytes, count, &pos); }
  int32_t se() { return h264_read_se(bytes, count, &pos); }
  bool exhausted() const { return uint64_t(pos) >= uint64_t(count) * 8; }
};

struct Sps {
  uint32_t width_mbs = 0;
  uint32_t height_map_units = 0;
  uint32_t frame_mbs_only = 1;
  uint32_t chroma_format_idc = 1;
  uint32_t separate_colour_plane = 0;
  uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
  bool has_timing = false;
  uint32_t num_units_in_tick = 0;
  uint32_t time_scale = 0;
};

bool has_chroma_info(uint32_t profile_idc) {
  switch (profile_idc) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
    case 144:
      return true;
    default:
      return false;
  }
}

void skip_scaling_list(Reader& r, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) next = int(((int64_t(last) + r.se()) % 256 + 256) % 256);  // deltas may be out of range
    if (next != 0) last = next;
  }
}

// Walks the SPS up to the coded size (size_only) or to the VUI timing.
// False when the NAL unit is not an SPS.
bool walk(Reader& r, Sps* s, bool size_only) {
  r.u(1);  // forbidden_zero_bit
  r.u(2);  // nal_ref_idc
  if (r.u(5) != 7) return false;
  const uint32_t profile_idc = r.u(8);
  r.u(8);  // constraint flags and reserved bits
  r.u(8);  // level_idc
  r.ue();  // seq_parameter_set_id
  if (has_chroma_info(profile_idc)) {
    s->chroma_format_idc = r.ue();
    if (s->chroma_format_idc == 3) s->separate_colour_plane = r.u(1);
    r.ue();        // bit_depth_luma_minus8
    r.ue();        // bit_depth_chroma_minus8
    r.u(1);        // qpprime_y_zero_transform_bypass_flag
    if (r.u(1)) {  // seq_scaling_matrix_present_flag
      const int lists = s->chroma_format_idc == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i)
        if (r.u(1)) skip_scaling_list(r, i < 6 ? 16 : 64);
    }
  }
  r.ue();  // log2_max_frame_num_minus4
  const uint32_t poc_type = r.ue();
  if (poc_type == 0) {
    r.ue();  // log2_max_pic_order_cnt_lsb_minus4
  } else if (poc_type == 1) {
    r.u(1);  // delta_pic_order_always_zero_flag
    r.se();  // offset_for_non_ref_pic
    r.se();  // offset_for_top_to_bottom_field
    const uint32_t cycle = std::min(r.ue(), kMaxRefFramesInCycle);
    for (uint32_t i = 0; i < cycle && !r.exhausted(); ++i) r.se();  // offset_for_ref_frame
  }
  r.ue();  // num_ref_frames
  r.u(1);  // gaps_in_frame_num_value_allowed_flag
  s->width_mbs = std::min(r.ue(), kMaxMbsPerSide - 1) + 1;
  s->height_map_units = std::min(r.ue(), kMaxMbsPerSide - 1) + 1;
  if (size_only) return true;
  s->frame_mbs_only = r.u(1);
  if (!s->frame_mbs_only) r.u(1);  // mb_adaptive_frame_field_flag
  r.u(1);                          // direct_8x8_inference_flag
  if (r.u(1))                      // frame_cropping_flag
    for (uint32_t& c : s->crop) c = r.ue();
  if (!r.u(1)) return true;       // vui_parameters_present_flag
  if (r.u(1) && r.u(8) == 255) {  // aspect_ratio_info_present_flag, aspect_ratio_idc
    r.u(16);                      // sar_width
    r.u(16);                      // sar_height
  }
  if (r.u(1)) r.u(1);     // overscan_info_present_flag, overscan_appropriate_flag
  if (r.u(1)) {           // video_signal_type_present_flag
    r.u(3);               // video_format
    r.u(1);               // video_full_range_flag
    if (r.u(1)) r.u(24);  // colour primaries, transfer characteristics, matrix coefficients
  }
  if (r.u(1)) {  // chroma_loc_info_present_flag
    r.ue();
    r.ue();
  }
  if (!r.u(1)) return true;  // timing_info_present_flag
  s->has_timing = true;
  s->num_units_in_tick = r.u(32);
  s->time_scale = r.u(32);
  return true;
}

// The displayed size: cropping counts in chroma sample units, and in field
// pairs for interlaced pictures. A crop as large as the picture is ignored.
void display_size(const Sps& s, int* width, int* height) {
  const bool mono = s.chroma_format_idc == 0 || s.separate_colour_plane;
  const uint64_t unit_x = mono || s.chroma_format_idc == 3 ? 1 : 2;
  const uint64_t unit_y = (mono || s.chroma_format_idc != 1 ? 1 : 2) * (2 - s.frame_mbs_only);
  const uint64_t w = uint64_t(s.width_mbs) * 16;
  const uint64_t h = uint64_t(2 - s.frame_mbs_only) * s.height_map_units * 16;
  const uint64_t cx = unit_x * (uint64_t(s.crop[0]) + s.crop[1]);
  const uint64_t cy = unit_y * (uint64_t(s.crop[2]) + s.crop[3]);
  *width = int(cx < w ? w - cx : w);
  *height = int(cy < h ? h - cy : h);
}

int parse(uint8_t* bytes, uint32_t count, int* width, int* height, int* fps, int* frame_mbs_only) {
  if (fps) *fps = 0;
  if (!bytes || count == 0) return 0;
  std::vector<uint8_t> copy(bytes, bytes + std::min(count, kMaxSpsBytes));
  uint32_t n = uint32_t(copy.size());
  h264_strip_emulation_prevention(copy.data(), &n);
  Reader r{copy.data(), n};
  Sps s;
  if (!walk(r, &s, false)) return 0;
  int w, h;
  display_size(s, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  if (frame_mbs_only) *frame_mbs_only = int(s.frame_mbs_only);
  if (s.has_timing && fps)
    *fps = s.num_units_in_tick ? int(uint64_t(s.time_scale) / (2 * uint64_t(s.num_units_in_tick))) : 0;
  return 1;
}

}  // namespace

uint32_t h264_read_bits(uint32_t n, const uint8_t* bytes, uint32_t count, uint32_t* pos) {
  uint32_t v = 0;
  const uint64_t end = uint64_t(count) * 8;
  for (uint32_t i = 0; i < n && i < 32; ++i) {
    const uint64_t p = *pos;
    uint32_t bit = 0;
    if (p < end) bit = (bytes[p >> 3] >> (7 - (p & 7))) & 1;
    v = (v << 1) | bit;
    if (*pos != UINT32_MAX) ++*pos;
  }
  return v;
}

uint32_t h264_read_ue(const uint8_t* bytes, uint32_t count, uint32_t* pos) {
  const uint64_t end = uint64_t(count) * 8;
  uint32_t zeros = 0;
  while (*pos < end && h264_read_bits(1, bytes, count, pos) == 0) {
    if (++zeros > 31) return 0xFFFFFFFF;
  }
  const uint32_t info = h264_read_bits(zeros, bytes, count, pos);
  return uint32_t((uint64_t(1) << zeros) - 1 + info);
}

int32_t h264_read_se(const uint8_t* bytes, uint32_t count, uint32_t* pos) {
  const uint32_t k = h264_read_ue(bytes, count, pos);
  // 0, 1, -1, 2, -2, ...; computed in 64 bits so that 0xFFFFFFFF does not overflow.
  const int64_t v = (k & 1) ? (int64_t(k) + 1) / 2 : -(int64_t(k) / 2);
  return int32_t(v);
}

void h264_strip_emulation_prevention(uint8_t* bytes, uint32_t* count) {
  if (!bytes || !count) return;
  uint32_t out = 0, zeros = 0;
  for (uint32_t i = 0; i < *count; ++i) {
    const uint8_t b = bytes[i];
    if (zeros >= 2 && b == 0x03) {
      zeros = 0;  // the byte after the removed one starts a fresh count
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    bytes[out++] = b;
  }
  *count = out;
}

int new_h264_decode_sps(uint8_t* sps, uint32_t count, int* width, int* height, int* fps) {
  return parse(sps, count, width, height, fps, nullptr);
}

int new_h264_decode_sps(uint8_t* sps, uint32_t count, int* width, int* height, int* fps, int* frame_mbs_only_flag) {
  return parse(sps, count, width, height, fps, frame_mbs_only_flag);
}

int h264_decode_sps(uint8_t* sps, uint32_t count, int* width, int* height) {
  if (!sps || count == 0) return 0;
  Reader r{sps, std::min(count, kMaxSpsBytes)};
  Sps s;
  if (!walk(r, &s, true)) return 0;
  if (width) *width = int(s.width_mbs * 16);
  if (height) *height = int(s.height_map_units * 16);
  return 1;
}
