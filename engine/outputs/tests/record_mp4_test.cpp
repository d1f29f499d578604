#include "record_mp4.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "file_size_limit.h"
#include "mp4_box_reader.h"
#include "record_file_size.h"
#include "recording_media.h"
#include "systick_clock.h"

namespace {

constexpr uint64_t kFileType = 32;  // the ftyp box, in the file from its creation

class Mp4Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kv-mp4w-XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/rec.mp4";
  }
  void TearDown() override {
    record_set_file_size_probe(nullptr);
    std::filesystem::remove_all(dir_);
  }

  RecordMp4Writer* start() { return record_mp4_mp4v2_init(path_.c_str(), 30, 320, 240, 48000, 2, 0); }
  static const RecordingMedia& media() { return recording_media(UnitForm::Plain); }
  static int video(RecordMp4Writer* w, size_t unit, uint64_t stamp) {
    const auto& u = media().units[unit];
    return record_mp4_mp4v2_packet_video(w, u.data(), int(u.size()), stamp);
  }
  static int audio(RecordMp4Writer* w, size_t frame, uint64_t stamp) {
    const auto& f = media().clip->aac_frames[frame];
    return record_mp4_mp4v2_packet_audio(w, f.data(), int(f.size()), stamp);
  }
  // Feeds the whole clip with stamps from the writer's clock.
  void feedAll(RecordMp4Writer* w) {
    const uint64_t base = record_mp4_get_timestamp();
    feed_in_time_order(
        media(), [&](size_t v, uint64_t stamp) { EXPECT_EQ(video(w, v, base + stamp), 1); },
        [&](size_t a, uint64_t stamp) { EXPECT_EQ(audio(w, a, base + stamp), 1); });
  }
  uint64_t fileSize() const { return std::filesystem::file_size(path_); }

  std::string dir_, path_;
};

TEST_F(Mp4Writer, UnitsBeforeTheFirstPictureAreRefusedOrPassedOver) {
  RecordMp4Writer* w = start();
  ASSERT_NE(w, nullptr);
  const uint8_t five[5] = {0, 0, 0, 1, 0x65};
  EXPECT_EQ(record_mp4_mp4v2_packet_video(w, five, 5, 0), 1);  // too short to be a unit
  EXPECT_EQ(audio(w, 0, 0), 1);                                // no picture yet: passed over
  EXPECT_EQ(video(w, 1, 10), -1);                              // a slice before the parameter sets
  EXPECT_EQ(audio(w, 1, 20), 1);
  EXPECT_EQ(fileSize(), kFileType);  // nothing else is in the file
  EXPECT_EQ(video(w, 0, 30), 1);  // SPS, PPS and IDR
  EXPECT_EQ(audio(w, 2, 40), 1);
  EXPECT_EQ(record_mp4_mp4v2_packet_video(nullptr, five, 5, 0), 0);
  EXPECT_EQ(record_mp4_mp4v2_packet_video(w, nullptr, 10, 0), 0);
  EXPECT_EQ(record_mp4_mp4v2_packet_video(w, five, -1, 0), 0);
  EXPECT_EQ(record_mp4_mp4v2_packet_audio(w, five, 0, 0), 0);
  record_mp4_mp4v2_wirte_trailer(w);

  const Mp4Read r = read_mp4(path_);
  std::vector<size_t> samples;  // audio track 1, video track 2
  for (const Mp4Box* traf : r.all("moof/traf"))
    samples.push_back(r.u32(traf->children[0].body) * 100 + trun_samples(r, traf->children[2]).size());
  EXPECT_EQ(samples, (std::vector<size_t>{101, 201}));
}

TEST_F(Mp4Writer, AFileBeginsWithAPictureThatDecodesOnItsOwn) {
  // Parameter sets as units of their own, then a picture that needs an
  // earlier one: it is passed over, and the IDR after it is the first sample.
  const RecordingMedia& own = recording_media(UnitForm::OwnParameterUnits);
  RecordMp4Writer* w = start();
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(own.picture[0] || own.picture[1]);
  ASSERT_FALSE(own.idr[3]);
  ASSERT_TRUE(own.picture[3]);
  const auto put = [&](size_t unit, uint64_t stamp) {
    return record_mp4_mp4v2_packet_video(w, own.units[unit].data(), int(own.units[unit].size()), stamp);
  };
  const uint64_t base = record_mp4_get_timestamp();
  EXPECT_EQ(put(0, base), 1);       // SPS
  EXPECT_EQ(put(1, base), 1);       // PPS
  EXPECT_EQ(put(3, base + 33), 1);  // a P picture
  EXPECT_EQ(fileSize(), kFileType);
  EXPECT_EQ(put(2, base + 66), 1);  // the IDR
  record_mp4_mp4v2_wirte_trailer(w);
  const Mp4Read r = read_mp4(path_);
  const auto samples = trun_samples(r, *r.first("moof/traf/trun"));
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_TRUE(mp4_is_sync(samples[0].flags));
  EXPECT_EQ(decode_file(path_).picture_hashes.size(), 1u);
}

TEST_F(Mp4Writer, TheFirstPictureLastsFromTheFileStartAndEachNextTheTimeSinceThePrevious) {
  VirtualClock clock;
  RecordMp4Writer* w = start();
  ASSERT_NE(w, nullptr);
  clock.advanceMs(500);
  EXPECT_EQ(video(w, 0, record_mp4_get_timestamp()), 1);
  clock.advanceMs(40);
  EXPECT_EQ(video(w, 1, record_mp4_get_timestamp()), 1);
  record_mp4_mp4v2_wirte_trailer(w);

  const Mp4Read r = read_mp4(path_);
  const Mp4Box* trun = r.first("moof/traf/trun");
  ASSERT_NE(trun, nullptr);
  const auto samples = trun_samples(r, *trun);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].duration, 45000u);  // 500 ms at 90 kHz
  EXPECT_EQ(samples[1].duration, 3600u);
  EXPECT_TRUE(mp4_is_sync(samples[0].flags));
  EXPECT_FALSE(mp4_is_sync(samples[1].flags));
}

TEST_F(Mp4Writer, ClockStepsDoNotReachTheStamps) {
  VirtualClock clock;
  RecordMp4Writer* w = start();
  ASSERT_NE(w, nullptr);
  clock.advanceMs(33);
  EXPECT_EQ(video(w, 0, record_mp4_get_timestamp()), 1);
  clock.stepWallBackMs(3600 * 1000);  // someone sets the date back an hour
  clock.advanceMs(33);
  EXPECT_EQ(video(w, 1, record_mp4_get_timestamp()), 1);
  record_mp4_mp4v2_wirte_trailer(w);
  const Mp4Read r = read_mp4(path_);
  const auto samples = trun_samples(r, *r.first("moof/traf/trun"));
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[1].duration, 33u * 90);
}

TEST_F(Mp4Writer, AClosedFileTellsItsDurationAndAudioBitRate) {
  RecordMp4Writer* w = start();
  ASSERT_NE(w, nullptr);
  feedAll(w);
  record_mp4_mp4v2_wirte_trailer(w);

  const std::string quoted = "'" + path_ + "'";
  EXPECT_EQ(command_output("mediainfo --Inform='Audio;%BitRate_Nominal%' " + quoted), "150000\n");
  EXPECT_EQ(command_output("mediainfo --Inform='Video;%FrameCount%' " + quoted), "60\n");
  EXPECT_EQ(command_output("mediainfo --Inform='Audio;%Format%,%Channels%,%SamplingRate%' " + quoted), "AAC,2,48000\n");
  // Two seconds of programme: 60 pictures at 30 fps, 94 AAC frames.
  const double seconds = atof(command_output("mediainfo --Inform='General;%Duration%' " + quoted).c_str()) / 1000;
  EXPECT_NEAR(seconds, 2.0, 0.1);
  const double probed =
      atof(command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted).c_str());
  EXPECT_NEAR(probed, 2.0, 0.1);
  const Mp4Read r = read_mp4(path_);
  EXPECT_EQ(r.boxes.back().type, "mfra");
}

TEST_F(Mp4Writer, AFileNeverClosedPlaysUpToItsLastFragment) {
  RecordMp4Writer* w = start();
  ASSERT_NE(w, nullptr);
  feedAll(w);
  // The file as a pulled disk leaves it: the last GOP (15 pictures) is not out yet.
  const std::string cut = dir_ + "/cut.mp4";
  std::filesystem::copy_file(path_, cut);
  record_mp4_mp4v2_wirte_trailer(w);

  const ProbedPackets probed = probe_packets(cut);
  EXPECT_EQ(probed.video_keys.size(), 45u);
  const DecodedFile decoded = decode_file(cut);
  EXPECT_EQ(decoded.errors, "");
  EXPECT_EQ(decoded.picture_hashes.size(), 45u);
}

TEST_F(Mp4Writer, RefusesAFileItCannotCreate) {
  EXPECT_EQ(record_mp4_mp4v2_init(nullptr, 30, 320, 240, 48000, 2, 0), nullptr);
  EXPECT_EQ(record_mp4_mp4v2_init("", 30, 320, 240, 48000, 2, 0), nullptr);
  EXPECT_EQ(record_mp4_mp4v2_init((dir_ + "/no/such/folder.mp4").c_str(), 30, 320, 240, 48000, 2, 0), nullptr);
  // No audio track without a rate: refused, and no file is left.
  EXPECT_EQ(record_mp4_mp4v2_init(path_.c_str(), 30, 320, 240, 0, 2, 0), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path_));
  {
    const FileSizeLimit full(0);  // a disk that takes nothing
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(start(), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(record_mp4_mp4v2_init("/dev/full", 30, 320, 240, 48000, 2, 0), nullptr);
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "only a file the writer made is removed";
}

// The disk fills up once the file exists (after the pictures given before);
// a file no sample reached goes at the close, one with pictures stays.
TEST_F(Mp4Writer, AFileNoSampleReachedGoesAtTheClose) {
  media();  // made before the limit, which would hold for the tools that make it
  for (const size_t before : {size_t(0), size_t(1), size_t(20)}) {
    RecordMp4Writer* w = start();
    ASSERT_NE(w, nullptr);
    const uint64_t base = record_mp4_get_timestamp();
    for (size_t v = 0; v < before; ++v) ASSERT_EQ(video(w, v, base + v * 33), 1);
    {
      const FileSizeLimit full(fileSize());
      ASSERT_TRUE(full.ok());
      for (size_t v = before; v < 40; ++v) video(w, v, base + v * 33);
      record_mp4_mp4v2_wirte_trailer(w);
    }
    // 20 pictures: the clip's first GOP (15) is in the file as a fragment.
    EXPECT_EQ(std::filesystem::exists(path_), before == 20) << before;
    std::filesystem::remove(path_);
  }
}

TEST_F(Mp4Writer, WithTheNoTrackSwitchParameterSetsMakeNoTrack) {
  RecordMp4Writer* w = record_mp4_mp4v2_init(path_.c_str(), 30, 320, 240, 48000, 2, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(video(w, 0, 10), -1);
  EXPECT_EQ(video(w, 1, 20), -1);
  record_mp4_mp4v2_wirte_trailer(w);
  EXPECT_EQ(read_mp4(path_).all("moov/trak").size(), 1u);  // the audio track alone
}

struct SizeCase {
  const char* name;
  uint64_t bytes;
  bool too_large;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
class FileSizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSizeRule, RollsAboveThreePointEightGiB) {
  EXPECT_EQ(record_file_size_exceeds_limit(GetParam().bytes), GetParam().too_large);
}

constexpr uint64_t GiB = uint64_t(1) << 30;
INSTANTIATE_TEST_SUITE_P(Table, FileSizeRule,
                         ::testing::Values(SizeCase{"3.9 GiB", GiB * 39 / 10, true},
                                           SizeCase{"3.8 GiB", GiB * 38 / 10, false},
                                           SizeCase{"a byte above 3.8 GiB", GiB * 38 / 10 + 1, true},
                                           SizeCase{"980 MiB", 980ull << 20, false}, SizeCase{"empty", 0, false},
                                           SizeCase{"5 TiB", GiB * 5 * 1024, true}));

uint64_t g_probed = 0;
uint64_t fakeAllocation(const char*) { return g_probed; }

TEST_F(Mp4Writer, TheSizeTestReadsTheDisksAllocationNotTheLength) {
  // A sparse file claims 4 GiB but holds almost nothing on the disk.
  const std::string sparse = dir_ + "/sparse";
  std::ofstream(sparse).close();
  std::filesystem::resize_file(sparse, 4 * GiB);
  EXPECT_LT(record_file_allocated_bytes(sparse.c_str()), 1u << 20);
  EXPECT_FALSE(record_file_is_too_large(sparse.c_str()));
  // Written bytes count.
  const std::string written = dir_ + "/written";
  std::ofstream(written) << std::string(1 << 20, 'x');
  EXPECT_GE(record_file_allocated_bytes(written.c_str()), 1u << 20);
  EXPECT_EQ(record_file_allocated_bytes((dir_ + "/missing").c_str()), 0u);

  // The writer asks about its own file.
  RecordMp4Writer* w = start();
  ASSERT_NE(w, nullptr);
  record_set_file_size_probe(fakeAllocation);
  g_probed = GiB * 39 / 10;
  EXPECT_TRUE(record_mp4_file_size_is_too_larger(w));
  g_probed = 980ull << 20;
  EXPECT_FALSE(record_mp4_file_size_is_too_larger(w));
  record_mp4_mp4v2_wirte_trailer(w);
  EXPECT_FALSE(record_mp4_file_size_is_too_larger(nullptr));
}

}  // namespace
