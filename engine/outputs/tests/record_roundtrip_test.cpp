// Files from both writers read back by ffprobe and ffmpeg: every picture
// there, key flags exactly on the IDR pictures, the decoded pictures equal
// to the decode of the encoder's own stream, every AAC frame, and a decode
// that prints nothing at "-v error". MP4s are read by mediainfo as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "command.h"
#include "record_flv.h"
#include "record_mp4.h"
#include "recording_media.h"

namespace {

enum class Format { Flv, Mp4 };

// Owns one scratch folder per test case, and the destructor removes it with the recording inside,
// also when an ASSERT leaves the test early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kv-record-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Returns void because ASSERT_NE needs it; a failed start leaves only this function, and the
// caller still goes on to probe the path. Stamps are passed as the feed gives them, without the
// clock base that writeMp4 adds.
void writeFlv(const RecordingMedia& media, const std::string& path) {
  const MediaFixture& clip = *media.clip;
  RecordFlvWriter* w = record_flv_start(path.c_str(), clip.fps, clip.width, clip.height, 1, 48000, 2, 16);
  ASSERT_NE(w, nullptr);
  feed_in_time_order(
      media,
      [&](size_t v, uint64_t stamp) {
        EXPECT_EQ(record_flv_packet_video(w, media.units[v].data(), int(media.units[v].size()), uint32_t(stamp)), 0);
      },
      [&](size_t a, uint64_t stamp) {
        const auto& f = clip.aac_frames[a];
        // Success here is the frame's byte count, while the video call above answers 0.
        EXPECT_EQ(record_flv_packet_audio(w, f.data(), int(f.size()), uint32_t(stamp)), int(f.size()));
      });
  record_flv_trailer(w);
}

void writeMp4(const RecordingMedia& media, const std::string& path) {
  const MediaFixture& clip = *media.clip;
  RecordMp4Writer* w = record_mp4_mp4v2_init(path.c_str(), clip.fps, clip.width, clip.height, 48000, 2, 0);
  ASSERT_NE(w, nullptr);
  // Read after the init, so no stamp lies before the writer was started.
  const uint64_t base = record_mp4_get_timestamp();
  feed_in_time_order(
      media,
      [&](size_t v, uint64_t stamp) {
        EXPECT_EQ(record_mp4_mp4v2_packet_video(w, media.units[v].data(), int(media.units[v].size()), base + stamp), 1);
      },
      [&](size_t a, uint64_t stamp) {
        const auto& f = clip.aac_frames[a];
        EXPECT_EQ(record_mp4_mp4v2_packet_audio(w, f.data(), int(f.size()), base + stamp), 1);
      });
  record_mp4_mp4v2_wirte_trailer(w);
}

// Decodes each clip once and keeps the hashes by the clip's address. Map nodes do not move, so a
// returned reference stays good when later clips are added.
const std::vector<std::string>& sourceHashes(const MediaFixture& clip) {
  static std::map<const MediaFixture*, std::vector<std::string>> made;
  auto it = made.find(&clip);
  if (it == made.end()) it = made.emplace(&clip, decode_file(clip.h264_path).picture_hashes).first;
  return it->second;
}

// Runs the same feed with an empty picture callback, so the expected count is what the writers
// were handed, not the length of aac_frames.
int audioFramesFed(const RecordingMedia& media) {
  int n = 0;
  feed_in_time_order(
      media, [](size_t, uint64_t) {}, [&](size_t, uint64_t) { ++n; });
  return n;
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<Format, UnitForm>> {};

TEST_P(RoundTrip, EveryPictureDecodesAsTheEncoderMadeIt) {
  const auto [format, form] = GetParam();
  const RecordingMedia& media = recording_media(form);
  TempDir dir;
  const std::string path = dir.file(format == Format::Flv ? "rec.flv" : "rec.mp4");
  if (format == Format::Flv) {
    writeFlv(media, path);
  } else {
    writeMp4(media, path);
  }

  // One entry per unit that holds a picture: SPS, PPS, IDR and P as four units give {true, false}.
  std::vector<bool> want_keys;
  for (size_t i = 0; i < media.units.size(); ++i) {
    if (media.picture[i]) want_keys.push_back(media.idr[i]);
  }
  const ProbedPackets probed = probe_packets(path);
  EXPECT_EQ(probed.video_keys, want_keys);
  // Seeking just past each later IDR lands on it: the file marks its key
  // pictures (the flags ffprobe prints come from its own parsing as well).
  std::vector<double> idr_pts, past_idr;
  // Picture 0 is skipped since reading starts there anyway. The second bound matters because the
  // EXPECT above does not stop the test when packets are missing.
  for (size_t i = 1; i < want_keys.size() && i < probed.video_pts.size(); ++i) {
    if (!want_keys[i]) continue;
    idr_pts.push_back(probed.video_pts[i]);
    // 10 ms is less than the 33 ms between pictures at 30 fps, so the target falls before the next
    // picture.
    past_idr.push_back(probed.video_pts[i] + 0.01);
  }
  // Without a later IDR the seek loop would pass having checked nothing.
  ASSERT_FALSE(idr_pts.empty());
  const std::vector<double> landed = probe_seeks(path, past_idr);
  ASSERT_EQ(landed.size(), idr_pts.size());
  for (size_t i = 0; i < landed.size(); ++i) EXPECT_NEAR(landed[i], idr_pts[i], 0.0015) << "seek " << i;
  EXPECT_EQ(probed.audio, audioFramesFed(media));
  const std::vector<std::string>& source = sourceHashes(*media.clip);
  // Guards the reference itself: a source decode cut short could otherwise match an equally short
  // recording.
  ASSERT_EQ(int(source.size()), media.pictures());
  const DecodedFile decoded = decode_file(path);
  EXPECT_EQ(decoded.picture_hashes, source);
  EXPECT_EQ(decoded.errors, "");
}

// Two formats by five unit forms give ten cases.
INSTANTIATE_TEST_SUITE_P(FormatsAndForms, RoundTrip,
                         ::testing::Combine(::testing::Values(Format::Flv, Format::Mp4),
                                            ::testing::Values(UnitForm::Plain, UnitForm::Sei, UnitForm::TwoSlices,
                                                              UnitForm::ThreeByteCodes, UnitForm::OwnParameterUnits)),
                         [](const auto& info) {
                           // gtest takes only letters, digits and underscores in these names, and
                           // each must be unique.
                           return std::string(std::get<0>(info.param) == Format::Flv ? "Flv" : "Mp4") + "_" +
                                  unit_form_name(std::get<1>(info.param));
                         });

}  // namespace
