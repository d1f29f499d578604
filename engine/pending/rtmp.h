// Entry points the RTMP pusher calls that the pictures module provides.
#pragma once
#include <cstdint>

int new_h264_decode_sps(const uint8_t* bytes, int count, int* width, int* height, int* fps);
