// Programme media as the encoder hands it to the recorder, in the forms the
// writers must take: parameter sets before every IDR, with or without SEI,
// two slices a picture, three-byte start codes, or SPS and PPS as units of
// their own. Made once per process from ffmpeg's libx264 output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media_fixture.h"

enum class UnitForm { Plain, Sei, TwoSlices, ThreeByteCodes, OwnParameterUnits };
std::string unit_form_name(UnitForm form);

struct RecordingMedia {
  const MediaFixture* clip = nullptr;  // the encoded clip (its h264 file is the decode reference)
  std::vector<std::vector<uint8_t>> units;
  std::vector<bool> picture;  // the unit holds a coded slice
  std::vector<bool> idr;      // the unit holds an IDR slice
  std::vector<int> frame;     // which picture of the clip a unit belongs to
  int pictures() const;
};

const RecordingMedia& recording_media(UnitForm form);

// Every packet ffprobe reads: the video packets' stamps and key flags in
// order, and how many audio packets.
struct ProbedPackets {
  std::vector<double> video_pts;
  std::vector<bool> video_keys;
  int audio = 0;
};
ProbedPackets probe_packets(const std::string& path);
// Where ffprobe lands when it seeks to each of the times: the stamp of the
// first video packet it reads from there (a seek that fails ends the list).
std::vector<double> probe_seeks(const std::string& path, const std::vector<double>& times);

// A decode of the whole file: the hashes of its pictures in order (ffmpeg's
// framemd5) and what ffmpeg printed at "-v error" (empty when clean).
struct DecodedFile {
  std::vector<std::string> picture_hashes;
  std::string errors;
};
DecodedFile decode_file(const std::string& path);

// Calls video(unit index, stamp ms) and audio(frame index, stamp ms) in time
// order, pictures first at equal stamps: the clip's fps for the video
// units (a unit without a picture shares the next picture's stamp), 1024
// samples at 48 kHz for the AAC frames.
template <typename Video, typename Audio>
void feed_in_time_order(const RecordingMedia& media, Video video, Audio audio) {
  const auto& aac = media.clip->aac_frames;
  size_t a = 0;
  for (size_t v = 0; v < media.units.size(); ++v) {
    const uint64_t stamp = uint64_t(media.frame[v]) * 1000 / uint64_t(media.clip->fps);
    for (; a < aac.size() && a * 1024 * 1000 / 48000 < stamp; ++a) audio(a, a * 1024 * 1000 / 48000);
    video(v, stamp);
  }
  const uint64_t end = uint64_t(media.pictures()) * 1000 / uint64_t(media.clip->fps);
  for (; a < aac.size() && a * 1024 * 1000 / 48000 < end; ++a) audio(a, a * 1024 * 1000 / 48000);
}
