/*
 * Finds NAL units in an Annex-B buffer by their start codes and reads just enough of them to tell
 * a unit's type, its I, P or B kind and the picture layout its SPS gives. The start code scan
 * yields the offset of a header byte, and the type, frame type and SPS searches all build on that
 * offset. The frame type also reads Exp-Golomb values behind the header through a bit cursor,
 * which points into the caller's buffer and so must not outlive it.
 */
#include "media_bitstream.h"

#include <vector>

#include "h264_sps.h"

void bs_init(Tag_bs_t* s, void* data, int size) {
  s->p_start = static_cast<unsigned char*>(data);
  s->p = s->p_start;
  s->p_end = s->p_start + (size > 0 ? size : 0);
  s->i_left = 8;
}

int bs_read(Tag_bs_t* s, int count) {
  // mask[n] has the low n bits set; a table reaches n = 32 without a 32-bit shift by 32, which is
  // undefined.
  static const uint32_t mask[33] = {0x00,      0x01,       0x03,       0x07,       0x0f,      0x1f,      0x3f,
                                    0x7f,      0xff,       0x1ff,      0x3ff,      0x7ff,     0xfff,     0x1fff,
                                    0x3fff,    0x7fff,     0xffff,     0x1ffff,    0x3ffff,   0x7ffff,   0xfffff,
                                    0x1fffff,  0x3fffff,   0x7fffff,   0xffffff,   0x1ffffff, 0x3ffffff, 0x7ffffff,
                                    0xfffffff, 0x1fffffff, 0x3fffffff, 0x7fffffff, 0xffffffff};
  if (count <= 0) return 0;
  if (count > 32) count = 32;
  uint32_t result = 0;
  while (count > 0 && s->p < s->p_end) {
    const int shift = s->i_left - count;
    if (shift >= 0) {
      result |= (uint32_t(*s->p) >> shift) & mask[count];
      s->i_left -= count;
      if (s->i_left == 0) {
        ++s->p;
        s->i_left = 8;
      }
      return int(result);
    }
    // The value runs on into the next byte: with 3 bits left and 5 wanted, shift is -2, so these 3
    // move up by 2 and the next byte fills the low 2. If the data ends here, the missing low bits
    // stay 0.
    result |= (uint32_t(*s->p) & mask[s->i_left]) << -shift;
    count -= s->i_left;
    ++s->p;
    s->i_left = 8;
  }
  return int(result);
}

int bs_read1(Tag_bs_t* s) {
  if (s->p >= s->p_end) return 0;
  --s->i_left;
  const int bit = (*s->p >> s->i_left) & 1;
  if (s->i_left == 0) {
    ++s->p;
    s->i_left = 8;
  }
  return bit;
}

int bs_read_ue(Tag_bs_t* s) {
  int zeros = 0;
  while (zeros < 32 && s->p < s->p_end && bs_read1(s) == 0) ++zeros;
  // The loop has consumed the 1 bit that ends the zeros: 00101 counts 2 zeros, then reads 01,
  // giving 3 + 1 = 4.
  return int(uint32_t((uint64_t(1) << zeros) - 1 + uint32_t(bs_read(s, zeros))));
}

int media_nal_header_offset(const unsigned char* data, int length, int from) {
  if (!data) return -1;
  for (int i = from < 0 ? 0 : from; i + 2 < length; ++i) {
    // A four-byte start code matches at its second zero: 00 00 00 01 67 gives 4. A start code with
    // no byte behind it counts as none.
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i + 3 < length ? i + 3 : -1;
  }
  return -1;
}

int media_first_nal_type(const unsigned char* data, int length) {
  const int h = media_nal_header_offset(data, length);
  return h < 0 ? -1 : data[h] & 0x1f;
}

int GetFrameType(unsigned char* unit, int length) {
  const int h = media_nal_header_offset(unit, length);
  if (h < 0) return 0;
  const int type = unit[h] & 0x1f;
  if (type == 9) {  // access unit delimiter: primary_pic_type
    if (h + 1 >= length) return 0;
    if (unit[h + 1] == 0x10) return kFrameTypeI;
    if (unit[h + 1] == 0x30) return kFrameTypeP;
    return 0;
  }
  if (type == 5 || type == 7 || type == 8) return kFrameTypeI;
  if (type != 1) return 0;
  Tag_bs_t bs;
  bs_init(&bs, unit + h + 1, length - h - 1);
  // Without this a bare header would read as slice type 0 and pass for a P frame.
  if (bs.p >= bs.p_end) return 0;
  bs_read_ue(&bs);  // first_mb_in_slice
  switch (bs_read_ue(&bs)) {
    case 0:
    case 3:
    case 5:
    case 8:
      return kFrameTypeP;
    case 1:
    case 6:
      return kFrameTypeB;
    case 2:
    case 4:
    case 7:
    case 9:
      return kFrameTypeI;
    default:
      return 0;
  }
}

int media_find_sps_frame_mbs_only(const unsigned char* data, int length, int* frame_mbs_only, int* width, int* height,
                                  int* fps) {
  for (int h = media_nal_header_offset(data, length); h >= 0; h = media_nal_header_offset(data, length, h)) {
    if ((data[h] & 0x1f) != 7) continue;
    // The SPS runs to the next start code or the end of the unit.
    const int next = media_nal_header_offset(data, length, h);
    // next is a header offset, so 3 back is the start of its 00 00 01.
    int end = next < 0 ? length : next - 3;
    while (end > h + 1 && data[end - 1] == 0) --end;  // trailing zeros of a four-byte start code
    std::vector<uint8_t> sps(data + h, data + end);
    int w = 0, hh = 0, f = 0, mbs = 1;
    // An SPS that does not decode is passed over and the search goes on; the outputs are written
    // after a success.
    if (new_h264_decode_sps(sps.data(), uint32_t(sps.size()), &w, &hh, &f, &mbs) != 1) continue;
    if (frame_mbs_only) *frame_mbs_only = mbs;
    if (width) *width = w;
    if (height) *height = hh;
    if (fps) *fps = f;
    return 1;
  }
  return 0;
}
