/*
 * A do-nothing SPS reader: it returns 0 and leaves width, height and fps unwritten.
 */
#include "pending/rtmp.h"

KV_PENDING int new_h264_decode_sps(const uint8_t*, int, int*, int*, int*) { return 0; }
