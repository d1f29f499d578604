// Any bytes, cut into video units and AAC frames, through both writers and
// the Annex-B conversion: no unit may make them read or write out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "h264_units.h"
#include "record_flv.h"
#include "record_mp4.h"

namespace {

const std::string& folder() {
  static const std::string dir = [] {
    char tmpl[] = "/dev/shm/kv-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string flv_path = folder() + "/f.flv", mp4_path = folder() + "/f.mp4";
  RecordFlvWriter* flv = record_flv_start(flv_path.c_str(), 30, 320, 240, 1, 48000, 2, 16);
  RecordMp4Writer* mp4 = record_mp4_mp4v2_init(mp4_path.c_str(), 30, 320, 240, 48000, 2, 0);
  const uint64_t base = record_mp4_get_timestamp();
  std::vector<uint8_t> converted;
  uint64_t stamp = 0;
  // Each piece: two bytes (12 bits of length, an audio bit, 3 bits of time step), then its bytes.
  for (size_t at = 0; at + 2 <= size;) {
    const size_t len = std::min(size - at - 2, size_t(data[at]) | size_t(data[at + 1] & 0x0F) << 8);
    const bool audio = (data[at + 1] & 0x80) != 0;
    stamp += (data[at + 1] >> 4) & 0x07;
    const uint8_t* piece = data + at + 2;
    if (audio) {
      record_flv_packet_audio(flv, piece, int(len), uint32_t(stamp));
      record_mp4_mp4v2_packet_audio(mp4, piece, int(len), base + stamp);
    } else {
      record_flv_packet_video(flv, piece, int(len), uint32_t(stamp));
      record_mp4_mp4v2_packet_video(mp4, piece, int(len), base + stamp);
      converted.resize(h264_length_prefixed_bound(len));
      H264UnitInfo info;
      if (h264_to_length_prefixed(piece, len, converted.data(), &info) > converted.size()) abort();
    }
    at += 2 + len;
  }
  record_flv_trailer(flv);
  record_mp4_mp4v2_wirte_trailer(mp4);
  return 0;
}
