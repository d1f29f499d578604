// Any bytes through every form of the SPS parser.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "h264_sps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is const while h264_strip_emulation_prevention edits its buffer in place, so the
  // work is done on a copy; that call comes last so the parsers see unstripped bytes.
  std::vector<uint8_t> bytes(data, data + size);
  int w, h, fps, frame_mbs_only;
  new_h264_decode_sps(bytes.data(), uint32_t(bytes.size()), &w, &h, &fps);
  new_h264_decode_sps(bytes.data(), uint32_t(bytes.size()), &w, &h, &fps, &frame_mbs_only);
  h264_decode_sps(bytes.data(), uint32_t(bytes.size()), &w, &h);
  uint32_t n = uint32_t(bytes.size());
  h264_strip_emulation_prevention(bytes.data(), &n);
  return 0;
}
