#include "record_flv.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "flv_reader.h"
#include "recording_media.h"
#include "systick_clock.h"

namespace {

constexpr uint64_t kFlvHeader = 13;  // what the file holds from its creation

class FlvWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kv-flv-XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/rec.flv";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  RecordFlvWriter* start(int rate = 48000, int channels = 2) {
    return record_flv_start(path_.c_str(), 30, 320, 240, 1, rate, channels, 16);
  }
  static int video(RecordFlvWriter* w, size_t unit, uint32_t stamp) {
    const auto& u = media().units[unit];
    return record_flv_packet_video(w, u.data(), int(u.size()), stamp);
  }
  static int audio(RecordFlvWriter* w, size_t frame, uint32_t stamp) {
    const auto& f = media().clip->aac_frames[frame];
    return record_flv_packet_audio(w, f.data(), int(f.size()), stamp);
  }
  static const RecordingMedia& media() { return recording_media(UnitForm::Plain); }
  uint64_t fileSize() const { return std::filesystem::file_size(path_); }

  std::string dir_, path_;
};

TEST_F(FlvWriter, HeaderMetadataAndSequenceHeadersOpenTheFile) {
  RecordFlvWriter* w = start();
  ASSERT_NE(w, nullptr);
  feed_in_time_order(
      media(), [&](size_t v, uint64_t stamp) { video(w, v, uint32_t(stamp)); },
      [&](size_t a, uint64_t stamp) { audio(w, a, uint32_t(stamp)); });
  record_flv_trailer(w);

  const FlvRead r = read_flv(path_);
  ASSERT_TRUE(r.header_ok);
  EXPECT_EQ(r.flags, 0x05);
  EXPECT_TRUE(r.whole);
  ASSERT_GE(r.tags.size(), 3u);
  ASSERT_EQ(r.tags[0].type, 18);
  const FlvMetadata m = parse_metadata(r.tags[0]);
  EXPECT_EQ(m.name, "onMetaData");
  EXPECT_EQ(m.count, 11u);  // as the device has always written it, for 10 entries
  std::vector<std::string> keys;
  for (const auto& e : m.entries) keys.push_back(e.first);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"duration", "width", "height", "framerate", "videocodecid", "audiosamplerate",
                                      "audiosamplesize", "stereo", "audiocodecid", "filesize"}));
  EXPECT_TRUE(m.ended);
  ASSERT_EQ(m.entries.size(), 10u);
  const double numbers[] = {0, 320, 240, 30, 7, 48000, 16};
  for (int i = 1; i < 7; ++i) {
    EXPECT_EQ(m.entries[size_t(i)].second.type, 0) << keys[size_t(i)];
    EXPECT_EQ(m.entries[size_t(i)].second.number, numbers[i]) << keys[size_t(i)];
  }
  EXPECT_EQ(m.entries[7].second.type, 1);
  EXPECT_TRUE(m.entries[7].second.boolean);
  EXPECT_EQ(m.entries[8].second.type, 2);
  EXPECT_EQ(m.entries[8].second.text, "mp4a");
  // Filled in at close: the last picture's stamp (59 x 1000 / 30 ms) and the exact length.
  EXPECT_DOUBLE_EQ(m.entries[0].second.number, 1.966);
  EXPECT_EQ(m.entries[9].second.number, double(r.size));

  // AVC sequence header from the SPS and PPS, then the AAC one.
  ASSERT_EQ(r.tags[1].type, 9);
  const std::vector<uint8_t>& avc = r.tags[1].data;
  ASSERT_GT(avc.size(), 16u);
  EXPECT_EQ(avc[0], 0x17);
  EXPECT_EQ(avc[1], 0x00);
  EXPECT_EQ(avc[5], 0x01);  // configuration version
  EXPECT_EQ(avc[10], 0xE1);
  ASSERT_EQ(r.tags[2].type, 8);
  EXPECT_EQ(r.tags[2].data, (std::vector<uint8_t>{0xAF, 0x00, 0x11, 0x90}));
  // The first picture carries stamp 0 and is a key frame.
  ASSERT_EQ(r.tags[3].type, 9);
  EXPECT_EQ(r.tags[3].stamp, 0u);
  EXPECT_EQ(r.tags[3].data[0], 0x17);
}

struct AacCase {
  int rate, channels;
  uint8_t config[2];
};
class FlvAacConfig : public FlvWriter, public ::testing::WithParamInterface<AacCase> {};

TEST_P(FlvAacConfig, TheAudioSequenceHeaderNamesRateAndChannels) {
  const AacCase c = GetParam();
  RecordFlvWriter* w = start(c.rate, c.channels);
  ASSERT_NE(w, nullptr);
  video(w, 0, 0);
  record_flv_trailer(w);
  const FlvRead r = read_flv(path_);
  ASSERT_GE(r.tags.size(), 3u);
  EXPECT_EQ(r.tags[2].data, (std::vector<uint8_t>{0xAF, 0x00, c.config[0], c.config[1]})) << c.rate;
}

// AAC-LC (2) << 11 | frequency index << 7 | channels << 3.
INSTANTIATE_TEST_SUITE_P(Rates, FlvAacConfig,
                         ::testing::Values(AacCase{48000, 2, {0x11, 0x90}}, AacCase{44100, 2, {0x12, 0x10}},
                                           AacCase{12345, 2, {0x12, 0x10}}, AacCase{8000, 2, {0x15, 0x90}},
                                           AacCase{96000, 1, {0x10, 0x08}}, AacCase{11025, 2, {0x15, 0x10}}));

TEST_F(FlvWriter, StampsBeyond24BitsGoIntoTheExtendedByte) {
  RecordFlvWriter* w = start();
  ASSERT_NE(w, nullptr);
  const uint32_t late = 0x1000000u + 221;  // 16777.437 s after the first picture
  video(w, 0, 1000);
  video(w, 1, 1000 + late);
  audio(w, 0, 2000);
  audio(w, 1, 2000 + late);
  record_flv_trailer(w);

  const FlvRead r = read_flv(path_);
  ASSERT_EQ(r.tags.size(), 7u);
  EXPECT_EQ(r.tags[4].stamp, late);
  EXPECT_EQ(r.tags[6].stamp, late);
  const ProbedPackets probed = probe_packets(path_);
  ASSERT_EQ(probed.video_pts.size(), 2u);
  EXPECT_NEAR(probed.video_pts[1], late / 1000.0, 0.0005);
}

TEST_F(FlvWriter, NothingIsWrittenBeforeTheParameterSets) {
  RecordFlvWriter* w = start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(video(w, 1, 0), 0);  // a picture without parameter sets
  EXPECT_EQ(audio(w, 0, 10), 0);
  EXPECT_EQ(fileSize(), kFlvHeader);
  EXPECT_EQ(video(w, 0, 100), 0);  // SPS, PPS and IDR
  EXPECT_EQ(audio(w, 1, 110), int(media().clip->aac_frames[1].size()));
  record_flv_trailer(w);

  const FlvRead r = read_flv(path_);
  ASSERT_EQ(r.tags.size(), 5u);
  EXPECT_EQ(r.tags[3].type, 9);
  EXPECT_EQ(r.tags[3].stamp, 0u);
  EXPECT_EQ(r.tags[3].data[0], 0x17);
  EXPECT_EQ(r.tags[4].type, 8);
  EXPECT_EQ(r.tags[4].stamp, 0u);
}

TEST_F(FlvWriter, AFileThatNeverSawParameterSetsHoldsItsHeaderAlone) {
  RecordFlvWriter* w = start();
  ASSERT_NE(w, nullptr);
  for (size_t v = 1; v < 10; ++v) video(w, v, uint32_t(v * 33));
  record_flv_trailer(w);
  EXPECT_EQ(fileSize(), kFlvHeader);
  const FlvRead r = read_flv(path_);
  EXPECT_TRUE(r.header_ok);
  EXPECT_TRUE(r.tags.empty());
}

TEST_F(FlvWriter, AStartTheDiskCannotTakeLeavesNoFile) {
  {
    const FileSizeLimit full(0);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(start(), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  // A node the writer did not make is never removed.
  EXPECT_EQ(record_flv_start("/dev/full", 30, 320, 240, 1, 48000, 2, 16), nullptr);
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A link at the name is never written through, whether it leads to a file
// or to nothing yet: the start is refused, and the link and what it leads
// to stay as they were.
TEST_F(FlvWriter, ALinkAtTheNameRefusesTheStart) {
  const std::string target = dir_ + "/target";
  for (const bool dangling : {true, false}) {
    if (!dangling) std::ofstream(target) << "kept";
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    EXPECT_EQ(start(), nullptr) << dangling;
    EXPECT_TRUE(std::filesystem::is_symlink(path_)) << dangling;
    EXPECT_EQ(std::filesystem::exists(target), !dangling);
    if (!dangling) EXPECT_EQ(std::filesystem::file_size(target), 4u);
    std::filesystem::remove(path_);
    std::filesystem::remove(target);
  }
  // A folder on the way that is a link: nothing is made where it leads.
  const std::string folder = dir_ + "/elsewhere", via = dir_ + "/via/rec";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ASSERT_EQ(symlink(folder.c_str(), (dir_ + "/via").c_str()), 0);
  EXPECT_EQ(record_flv_start(via.c_str(), 30, 320, 240, 1, 48000, 2, 16), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A file at the name (another recording that took the name after it was
// chosen): the start is refused and the file keeps every byte.
TEST_F(FlvWriter, AFileAtTheNameRefusesTheStartAndStaysWhole) {
  const std::string other(100000, 'r');
  std::ofstream(path_, std::ios::binary) << other;
  EXPECT_EQ(start(), nullptr);
  std::ifstream in(path_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), other);
}

struct UnwrittenCase {
  const char* name;
  bool headers_fit;  // the disk takes the metadata and sequence headers, not a byte more
  int video_before;  // pictures written before the disk fills (the first with the parameter sets)
  bool kept;
};
void PrintTo(const UnwrittenCase& c, std::ostream* os) { *os << c.name; }

class FlvUnwritten : public FlvWriter, public ::testing::WithParamInterface<UnwrittenCase> {};

// The disk fills up after the file's first bytes; the writes go on failing
// to the close: a file no frame reached goes, one that holds frames stays.
TEST_P(FlvUnwritten, AFileNoFrameReachedGoes) {
  const UnwrittenCase& c = GetParam();
  media();  // made before the limit, which would hold for the tools that make it
  RecordFlvWriter* w = start();
  ASSERT_NE(w, nullptr);
  for (int v = 0; v < c.video_before; ++v) ASSERT_EQ(video(w, size_t(v), uint32_t(v * 33)), 0);
  uint64_t room = 0;
  if (c.headers_fit) {
    // As long as another file's header part, made from the same parameter sets.
    const std::string other = dir_ + "/headers.flv";
    RecordFlvWriter* h = record_flv_start(other.c_str(), 30, 320, 240, 1, 48000, 2, 16);
    const auto& first = media().units[0];
    ASSERT_EQ(record_flv_packet_video_head(h, first.data(), int(first.size())), 0);
    room = std::filesystem::file_size(other) - kFlvHeader;
    record_flv_trailer(h);
  }
  {
    const uint64_t before = fileSize();
    const FileSizeLimit full(before + room);
    ASSERT_TRUE(full.ok());
    for (size_t v = size_t(c.video_before); v < 20; ++v) {
      video(w, v, uint32_t(v * 33));
      audio(w, v, uint32_t(v * 33));
    }
    EXPECT_EQ(fileSize(), before + room) << "the headers took what there was";
    record_flv_trailer(w);
  }
  EXPECT_EQ(std::filesystem::exists(path_), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Table, FlvUnwritten,
                         ::testing::Values(
                             // The metadata and sequence headers cannot be written.
                             UnwrittenCase{"NothingAfterTheHeaderGoes", false, 0, false},
                             // They can, but not a single picture or sound frame after them.
                             UnwrittenCase{"HeadersAloneGo", true, 0, false},
                             UnwrittenCase{"APictureInTheFileStays", false, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlvWriter, AFailedWriteReportsMinusOneAndLeavesWholeTags) {
  RecordFlvWriter* w = start();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(video(w, 0, 0), 0);
  const uint64_t written = fileSize();
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  // Room for one audio tag, not for the picture: the disk fills up inside it.
  const uint64_t audio_tag = 11 + 2 + media().clip->aac_frames[0].size() + 4;
  ASSERT_GT(media().units[1].size(), audio_tag);
  rlimit small = old;
  small.rlim_cur = written + audio_tag;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int failed_video = video(w, 1, 33);
  const int failed_audio = audio(w, 0, 40);  // fits: frames are small
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(failed_video, -1);
  EXPECT_GT(failed_audio, 0);
  EXPECT_EQ(video(w, 2, 66), 0);
  record_flv_trailer(w);

  const FlvRead r = read_flv(path_);
  EXPECT_TRUE(r.whole);
  ASSERT_EQ(r.tags.size(), 6u);
  EXPECT_EQ(r.tags[4].type, 8);
  EXPECT_EQ(r.tags[5].stamp, 66u);
}

TEST_F(FlvWriter, RefusesWhatItCannotUse) {
  EXPECT_EQ(record_flv_start("", 30, 320, 240, 1, 48000, 2, 16), nullptr);
  EXPECT_EQ(record_flv_start((dir_ + "/no/such/folder.flv").c_str(), 30, 320, 240, 1, 48000, 2, 16), nullptr);
  const uint8_t byte = 0;
  EXPECT_EQ(record_flv_packet_video(nullptr, &byte, 1, 0), 0);
  EXPECT_EQ(record_flv_packet_audio(nullptr, &byte, 1, 0), 0);
  EXPECT_EQ(record_flv_packet_video_head(nullptr, &byte, 1), 0);
  RecordFlvWriter* w = start();
  EXPECT_EQ(record_flv_packet_video_head(w, nullptr, 1), -1);
  EXPECT_EQ(record_flv_packet_video_head(w, &byte, 0), -1);
  EXPECT_EQ(record_flv_packet_video(w, nullptr, 10, 0), 0);
  EXPECT_EQ(record_flv_packet_audio(w, &byte, 0, 0), 0);
  EXPECT_EQ(record_flv_GetTimestamp(nullptr), 0u);
  record_flv_trailer(w);
  record_flv_trailer(nullptr);
}

}  // namespace

namespace {

TEST(FlvStamps, FollowTheMonotonicClockNotTheDate) {
  char tmpl[] = "/tmp/kv-flv-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  VirtualClock clock;
  RecordFlvWriter* w = record_flv_start((dir + "/a.flv").c_str(), 30, 320, 240, 1, 48000, 2, 16);
  ASSERT_NE(w, nullptr);
  clock.advanceMs(250);
  EXPECT_EQ(record_flv_GetTimestamp(w), 250u);
  clock.stepWallBackMs(3600 * 1000);  // the date is set back an hour
  clock.advanceMs(10);
  EXPECT_EQ(record_flv_GetTimestamp(w), 260u);
  record_flv_trailer(w);
  std::filesystem::remove_all(dir);
}

}  // namespace
