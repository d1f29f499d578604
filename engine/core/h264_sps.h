// H.264 sequence parameter set parser: the displayed size after cropping and
// the frame rate from the VUI timing. Input: one SPS NAL unit starting with
// its header byte, without a start code. The caller's bytes are not changed:
// emulation-prevention bytes are removed in a private copy.
#pragma once
#include <cstdint>

// 1 for an SPS, 0 for any other NAL unit. *fps is 0 on entry and set only
// when the VUI carries timing (time_scale / (2 x num_units_in_tick)); width and
// height are written once the walk reaches them. Damaged SPS are walked as far
// as the bytes go, missing bits reading as 0.
int new_h264_decode_sps(uint8_t* sps, uint32_t count, int* width, int* height, int* fps);
// The same, also giving frame_mbs_only_flag (0: interlaced).
int new_h264_decode_sps(uint8_t* sps, uint32_t count, int* width, int* height, int* fps, int* frame_mbs_only_flag);
// The older parser: the coded size in macroblocks x 16 (no cropping, no
// field doubling), no frame rate; reads the bytes as they are.
int h264_decode_sps(uint8_t* sps, uint32_t count, int* width, int* height);

// Bit readers over count bytes; *pos counts bits from the first byte, most
// significant bit first. Bits at or beyond the end read as 0.
uint32_t h264_read_bits(uint32_t n, const uint8_t* bytes, uint32_t count, uint32_t* pos);
// ue(v); a code with more than 31 leading zeros reads as 0xFFFFFFFF.
uint32_t h264_read_ue(const uint8_t* bytes, uint32_t count, uint32_t* pos);
int32_t h264_read_se(const uint8_t* bytes, uint32_t count, uint32_t* pos);
// Removes emulation-prevention bytes (the 03 of 00 00 03) in place and lowers *count.
void h264_strip_emulation_prevention(uint8_t* bytes, uint32_t* count);
