// The media player's readers over arbitrary units: frame type, bit reader
// and the SPS search must stay inside the bytes they are given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "media_bitstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<unsigned char[]> unit(new unsigned char[size ? size : 1]);
  if (size) std::memcpy(unit.get(), data, size);
  GetFrameType(unit.get(), int(size));
  media_first_nal_type(unit.get(), int(size));
  int mbs = 0, w = 0, h = 0, fps = 0;
  media_find_sps_frame_mbs_only(unit.get(), int(size), &mbs, &w, &h, &fps);
  Tag_bs_t bs;
  bs_init(&bs, unit.get(), int(size));
  while (bs.p < bs.p_end) {
    bs_read_ue(&bs);
    bs_read(&bs, 7);
    bs_read1(&bs);
  }
  return 0;
}
