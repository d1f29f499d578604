/*
 * Rewrites an access unit by walking its NAL units once, copying each behind its length while
 * noting parameter sets and slices.
 */
#include "h264_units.h"

#include <cstring>

#include "flv_tags.h"

size_t h264_to_length_prefixed(const uint8_t* unit, size_t size, uint8_t* out, H264UnitInfo* info) {
  *info = H264UnitInfo{};
  if (!unit) return 0;
  uint8_t* p = out;
  annexb_for_each_nal(unit, size, [&](const uint8_t* nal, size_t len) {
    // The walker skips empty units, so nal[0] exists.
    const int type = nal[0] & 0x1F;
    // Later parameter sets are still copied; only the recorded pointer stays with the first.
    if (type == 7 && !info->sps) {
      info->sps = nal;
      info->sps_size = len;
    } else if (type == 8 && !info->pps) {
      info->pps = nal;
      info->pps_size = len;
    } else if (type >= 1 && type <= 5) {
      info->slice = true;
      if (type == 5) info->idr = true;
    }
    ++info->nal_count;
    p = put_be32(p, uint32_t(len));
    memcpy(p, nal, len);
    p += len;
    return true;
  });
  return size_t(p - out);
}
