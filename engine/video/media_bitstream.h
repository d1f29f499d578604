// H.264 Annex-B helpers of the media player: an MSB-first bit reader with
// Exp-Golomb codes, the NAL type of a unit, its frame type and the
// interlace flag of the first SPS in a unit. Every reader stays inside the
// length it is given.
#pragma once
#include <cstdint>

struct Tag_bs_t {
  unsigned char* p_start;
  unsigned char* p;
  unsigned char* p_end;
  int i_left;  // bits left in the current byte
};

void bs_init(Tag_bs_t* s, void* data, int size);
// count bits (at most 32), most significant first; what was read when the end comes first.
int bs_read(Tag_bs_t* s, int count);
int bs_read1(Tag_bs_t* s);  // 0 at the end
int bs_read_ue(Tag_bs_t* s);

constexpr int kFrameTypeI = 15, kFrameTypeP = 16, kFrameTypeB = 17;
// 15 (I), 16 (P), 17 (B) or 0, from the first NAL unit after the unit's start code.
int GetFrameType(unsigned char* unit, int length);

// Offset of the NAL header after the first start code (00 00 01 or
// 00 00 00 01) at or after from; -1 when there is none within length.
int media_nal_header_offset(const unsigned char* data, int length, int from = 0);
// The type (5 bits) of the first NAL unit; -1 without one.
int media_first_nal_type(const unsigned char* data, int length);
// Searches the unit for an SPS: 1 found (*frame_mbs_only set), 0 none.
int media_find_sps_frame_mbs_only(const unsigned char* data, int length, int* frame_mbs_only, int* width, int* height,
                                  int* fps);
