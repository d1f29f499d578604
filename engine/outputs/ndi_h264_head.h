// Where the H.264 stream of a received NDI frame starts: a frame may carry
// bytes ahead of its first start code.
#pragma once
#include <cstdint>

// True for the NAL header bytes a received access unit may start with:
// 0x09, 0x67, 0x68, 0x65, 0x61, 0x47, 0x48, 0x45, 0x41, 0x27, 0x28, 0x25,
// 0x21, 0x40, 0x02.
bool NDI_Dev_Is_H264_Type(uint8_t nal_header);
// Offset of the first start code of three zero bytes and a one (its four
// bytes) that a header byte of that table follows; 0 when there is none.
int NDI_Dev_Select_H264_Data_Head(const uint8_t* data, int size);
