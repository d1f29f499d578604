#include "mp4file.h"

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
#include "mp4_box_reader.h"

namespace {

const uint8_t kSps[] = {0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9, 0x40, 0xA0};
const uint8_t kPps[] = {0x68, 0xEB, 0xE3, 0xCB};
const uint8_t kAac[2] = {0x11, 0x90};

class Mp4FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kv-mp4-XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/f.mp4";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A file with an AAC track (id 1) and an H.264 track (id 2), as the recorder makes it.
  MP4FileHandle create() {
    MP4FileHandle f = MP4Create(path_.c_str(), MP4_CREATE_64BIT_DATA);
    EXPECT_NE(f, MP4_INVALID_FILE_HANDLE);
    EXPECT_TRUE(MP4SetTimeScale(f, 90000));
    audio_ = MP4AddAudioTrack(f, 48000, 1024, MP4_MPEG4_AUDIO_TYPE);
    EXPECT_TRUE(MP4SetTrackESConfiguration(f, audio_, kAac, 2));
    video_ = MP4AddH264VideoTrack(f, 90000, 3000, 320, 240, kSps[1], kSps[2], kSps[3], 3);
    MP4AddH264SequenceParameterSet(f, video_, kSps, sizeof kSps);
    MP4AddH264PictureParameterSet(f, video_, kPps, sizeof kPps);
    return f;
  }
  // A GOP of `pictures` at 30 fps with the AAC frames of its time.
  bool writeGop(MP4FileHandle f, int pictures, uint8_t fill) {
    std::vector<uint8_t> picture(900, fill), frame(200, fill);
    bool ok = true;
    for (int i = 0; i < pictures; ++i) {
      ok = MP4WriteSample(f, video_, picture.data(), uint32_t(picture.size()), 3000, 0, i == 0) && ok;
      if (i % 3 != 2) ok = MP4WriteSample(f, audio_, frame.data(), uint32_t(frame.size()), 1024, 0, true) && ok;
    }
    return ok;
  }

  std::string dir_, path_;
  MP4TrackId audio_ = MP4_INVALID_TRACK_ID, video_ = MP4_INVALID_TRACK_ID;
};

TEST_F(Mp4FileTest, TracksUpFrontThenAFragmentPerGopThenTheIndex) {
  MP4FileHandle f = create();
  for (int gop = 0; gop < 3; ++gop) ASSERT_TRUE(writeGop(f, 15, uint8_t(gop)));
  MP4Close(f, MP4_CLOSE_DO_NOT_COMPUTE_BITRATE);

  const Mp4Read r = read_mp4(path_);
  EXPECT_TRUE(r.whole);
  EXPECT_EQ(r.topTypes(),
            (std::vector<std::string>{"ftyp", "moov", "moof", "mdat", "moof", "mdat", "moof", "mdat", "mfra"}));
  // Each fragment starts at the next GOP's sync picture and its decode time
  // follows on from the last.
  const auto trafs = r.all("moof/traf");
  ASSERT_EQ(trafs.size(), 6u);
  uint64_t video_time = 0;
  for (const Mp4Box* traf : trafs) {
    const uint32_t track = r.u32(traf->children[0].body);
    const uint64_t tfdt = r.u64(traf->children[1].body);
    const auto samples = trun_samples(r, traf->children[2]);
    if (track != video_) continue;
    EXPECT_EQ(tfdt, video_time);
    ASSERT_EQ(samples.size(), 15u);
    EXPECT_TRUE(mp4_is_sync(samples[0].flags));
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_FALSE(mp4_is_sync(samples[i].flags)) << i;
    for (const auto& s : samples) video_time += s.duration;
  }
  EXPECT_EQ(video_time, 45u * 3000);
  // Durations filled in: 45 pictures of 1/30 s, 30 AAC frames of 1024/48000 s.
  const Mp4Box* mvhd = r.first("moov/mvhd");
  ASSERT_NE(mvhd, nullptr);
  EXPECT_EQ(r.u32(mvhd->body + 16), 90000u);
  EXPECT_EQ(r.u64(mvhd->body + 20), 135000u);
  EXPECT_EQ(r.u64(r.first("moov/mvex/mehd")->body), 135000u);
  const auto mdhd = r.all("moov/trak/mdia/mdhd");
  ASSERT_EQ(mdhd.size(), 2u);
  EXPECT_EQ(r.u64(mdhd[0]->body + 20), 30u * 1024);
  EXPECT_EQ(r.u64(mdhd[1]->body + 20), 135000u);
  // The index names the three fragments for both tracks; mfro gives its size.
  const auto tfra = r.all("mfra/tfra");
  ASSERT_EQ(tfra.size(), 2u);
  for (const Mp4Box* t : tfra) EXPECT_EQ(r.u32(t->body + 8), 3u);
  const Mp4Box& mfra = r.boxes.back();
  EXPECT_EQ(r.u32(mfra.offset + mfra.size - 4), mfra.size);
}

TEST_F(Mp4FileTest, AFileCutShortEndsAfterItsLastWholeFragment) {
  MP4FileHandle f = create();
  for (int gop = 0; gop < 3; ++gop) ASSERT_TRUE(writeGop(f, 15, uint8_t(gop)));
  // As a pulled disk or a killed writer leaves it: the third GOP is still gathered.
  const std::string cut = dir_ + "/cut.mp4";
  std::filesystem::copy_file(path_, cut);
  MP4Close(f, 0);

  const Mp4Read r = read_mp4(cut);
  EXPECT_TRUE(r.whole);
  EXPECT_EQ(r.topTypes(), (std::vector<std::string>{"ftyp", "moov", "moof", "mdat", "moof", "mdat"}));
}

TEST_F(Mp4FileTest, TheDecoderSetupHoldsEachParameterSetOnceAndTheAudioFields) {
  MP4FileHandle f = create();
  MP4AddH264SequenceParameterSet(f, video_, kSps, sizeof kSps);  // a repeat
  EXPECT_TRUE(MP4SetTrackIntegerProperty(f, audio_, "mdia.minf.stbl.stsd.*[0].channels", 2));
  EXPECT_TRUE(MP4SetTrackIntegerProperty(f, audio_, "mdia.minf.stbl.stsd.*.esds.decConfigDescr.avgBitrate", 150000));
  ASSERT_TRUE(writeGop(f, 1, 0));
  MP4Close(f, 0);

  const Mp4Read r = read_mp4(path_);
  const Mp4Box* avcc = r.first("moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
  ASSERT_NE(avcc, nullptr);
  const uint64_t a = avcc->body;
  EXPECT_EQ(r.u8(a + 1), kSps[1]);
  EXPECT_EQ(r.u8(a + 3), kSps[3]);
  EXPECT_EQ(r.u8(a + 4), 0xFFu);  // 4-byte lengths
  EXPECT_EQ(r.u8(a + 5), 0xE1u);  // one SPS
  EXPECT_EQ(r.u16(a + 6), sizeof kSps);
  EXPECT_EQ(r.u8(a + 8 + sizeof kSps), 1u);  // one PPS
  const Mp4Box* esds = r.first("moov/trak/mdia/minf/stbl/stsd/mp4a/esds");
  ASSERT_NE(esds, nullptr);
  // ES descriptor (tag, length, id, flags), then the decoder configuration.
  const uint64_t dc = esds->body + 5;
  EXPECT_EQ(r.u8(dc), 0x04u);
  EXPECT_EQ(r.u8(dc + 2), MP4_MPEG4_AUDIO_TYPE);
  EXPECT_EQ(r.u32(dc + 11), 150000u);  // average bit rate
  EXPECT_EQ(r.u8(dc + 15), 0x05u);
  EXPECT_EQ(r.u16(dc + 17), 0x1190u);
}

TEST_F(Mp4FileTest, RefusesWhatTheFileCannotHold) {
  MP4FileHandle f = create();
  const uint8_t byte = 0;
  EXPECT_FALSE(MP4SetTrackIntegerProperty(f, audio_, "mdia.minf.stbl.stsd.*.esds.decConfigDescr.bufferSizeDB", 1));
  EXPECT_FALSE(MP4SetTrackIntegerProperty(f, video_, "mdia.minf.stbl.stsd.*[0].channels", 2));
  EXPECT_FALSE(MP4WriteSample(f, 7, &byte, 1, 1, 0, true));       // no such track
  EXPECT_FALSE(MP4WriteSample(f, video_, &byte, 1, 1, 5, true));  // composition offsets
  ASSERT_TRUE(writeGop(f, 2, 0));
  // The tracks went to the file with the first sample.
  EXPECT_EQ(MP4AddAudioTrack(f, 44100, 1024, MP4_MPEG4_AUDIO_TYPE), MP4_INVALID_TRACK_ID);
  EXPECT_FALSE(MP4SetTimeScale(f, 1000));
  MP4Close(f, 0);
  EXPECT_EQ(MP4Create("", 0), MP4_INVALID_FILE_HANDLE);
  EXPECT_EQ(MP4Create((dir_ + "/no/such/folder.mp4").c_str(), 0), MP4_INVALID_FILE_HANDLE);
}

TEST_F(Mp4FileTest, AFragmentThatCannotBeWrittenIsCutOffAndTimeGoesOn) {
  MP4FileHandle f = create();
  ASSERT_TRUE(writeGop(f, 15, 1));
  ASSERT_TRUE(writeGop(f, 15, 2));  // the first fragment is written here
  const uint64_t written = std::filesystem::file_size(path_);
  // The disk fills up in the middle of the second fragment.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = written + 4000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<uint8_t> picture(900, 3);
  const bool ok = MP4WriteSample(f, video_, picture.data(), uint32_t(picture.size()), 3000, 0, true);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::filesystem::file_size(path_), written);
  // Room again: the picture that met the full disk opens the next fragment,
  // which follows the lost one's time.
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(MP4WriteSample(f, video_, picture.data(), 900, 3000, 0, false));
  ASSERT_TRUE(writeGop(f, 15, 5));
  MP4Close(f, 0);

  const Mp4Read r = read_mp4(path_);
  EXPECT_TRUE(r.whole);
  std::vector<uint64_t> video_times;
  for (const Mp4Box* traf : r.all("moof/traf")) {
    if (r.u32(traf->children[0].body) == video_) video_times.push_back(r.u64(traf->children[1].body));
  }
  EXPECT_EQ(video_times, (std::vector<uint64_t>{0, 30 * 3000, 45 * 3000}));
}

TEST_F(Mp4FileTest, ACreationTheDiskCannotTakeLeavesNoFile) {
  {
    const FileSizeLimit full(0);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(MP4Create(path_.c_str(), MP4_CREATE_64BIT_DATA), MP4_INVALID_FILE_HANDLE);
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  // A node this library did not make is never removed.
  EXPECT_EQ(MP4Create("/dev/full", 0), MP4_INVALID_FILE_HANDLE);
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // With room, the file starts with its ftyp.
  MP4FileHandle f = MP4Create(path_.c_str(), 0);
  ASSERT_NE(f, MP4_INVALID_FILE_HANDLE);
  EXPECT_EQ(read_mp4(path_).topTypes(), std::vector<std::string>{"ftyp"});
  MP4Close(f, 0);
}

// A link at the name is never written through, whether it leads to a file
// or to nothing yet: the creation fails, and the link and what it leads to
// stay as they were.
TEST_F(Mp4FileTest, ALinkAtTheNameFailsTheCreation) {
  const std::string target = dir_ + "/target";
  for (const bool dangling : {true, false}) {
    if (!dangling) std::ofstream(target) << "kept";
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    EXPECT_EQ(MP4Create(path_.c_str(), 0), MP4_INVALID_FILE_HANDLE) << dangling;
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
  EXPECT_EQ(MP4Create(via.c_str(), 0), MP4_INVALID_FILE_HANDLE);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A file at the name (another recording that took the name after it was
// chosen): the creation fails and the file keeps every byte.
TEST_F(Mp4FileTest, AFileAtTheNameFailsTheCreationAndStaysWhole) {
  const std::string other(100000, 'r');
  std::ofstream(path_, std::ios::binary) << other;
  EXPECT_EQ(MP4Create(path_.c_str(), 0), MP4_INVALID_FILE_HANDLE);
  std::ifstream in(path_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), other);
}

struct UnwrittenCase {
  const char* name;
  int gops_before;  // GOPs written while the disk had room
  bool remove;      // closed with MP4_CLOSE_REMOVE_UNWRITTEN
  bool kept;
};
void PrintTo(const UnwrittenCase& c, std::ostream* os) { *os << c.name; }

class Mp4Unwritten : public Mp4FileTest, public ::testing::WithParamInterface<UnwrittenCase> {};

// The disk fills up after the ftyp, or after what the GOPs before put in the
// file; the writes go on failing to the close.
TEST_P(Mp4Unwritten, AFileNoSampleReachedGoesWhenAsked) {
  const UnwrittenCase& c = GetParam();
  MP4FileHandle f = create();
  for (int gop = 0; gop < c.gops_before; ++gop) ASSERT_TRUE(writeGop(f, 15, uint8_t(gop)));
  {
    const FileSizeLimit full(std::filesystem::file_size(path_));
    ASSERT_TRUE(full.ok());
    for (int gop = 0; gop < 3; ++gop) writeGop(f, 15, 9);
    MP4Close(f, c.remove ? MP4_CLOSE_REMOVE_UNWRITTEN : 0);
  }
  EXPECT_EQ(std::filesystem::exists(path_), c.kept);
  if (c.kept && c.gops_before > 0) EXPECT_EQ(read_mp4(path_).all("moof").size(), size_t(c.gops_before - 1));
}

INSTANTIATE_TEST_SUITE_P(Table, Mp4Unwritten,
                         ::testing::Values(UnwrittenCase{"NothingAfterTheFtypGoes", 0, true, false},
                                           UnwrittenCase{"NoFragmentAfterTheTracksGoes", 1, true, false},
                                           UnwrittenCase{"AFragmentInTheFileStays", 2, true, true},
                                           UnwrittenCase{"NotAskedStays", 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mp4FileTest, AudioAloneIsWrittenASecondAtATime) {
  MP4FileHandle f = MP4Create(path_.c_str(), 0);
  const MP4TrackId audio = MP4AddAudioTrack(f, 48000, 1024, MP4_MPEG4_AUDIO_TYPE);
  std::vector<uint8_t> frame(100, 1);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(MP4WriteSample(f, audio, frame.data(), 100, 1024, 0, true));
  MP4Close(f, 0);
  std::vector<size_t> counts;
  const Mp4Read r = read_mp4(path_);
  for (const Mp4Box* trun : r.all("moof/traf/trun")) counts.push_back(trun_samples(r, *trun).size());
  // 47 frames reach a second (47 x 1024 >= 48000).
  EXPECT_EQ(counts, (std::vector<size_t>{47, 47, 6}));
}

}  // namespace
