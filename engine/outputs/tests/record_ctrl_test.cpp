#include "record_ctrl.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "file_size_limit.h"
#include "flv_reader.h"
#include "mp4_box_reader.h"
#include "netns.h"
#include "recording_media.h"
#include "small_disk.h"
#include "systick_clock.h"

namespace {

using namespace std::chrono_literals;

int threadCount() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

template <typename Condition>
bool waitFor(Condition done, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A coded picture that carries its own number: non-IDR slice header byte,
// the number in six decimal digits (no zero bytes, so no start codes), then
// filler.
std::vector<uint8_t> numberedPicture(uint32_t number, size_t size) {
  char digits[7];
  snprintf(digits, sizeof digits, "%06u", number);
  std::vector<uint8_t> unit(size, 0xAA);
  const uint8_t head[5] = {0, 0, 0, 1, 0x41};
  memcpy(unit.data(), head, sizeof head);
  memcpy(unit.data() + sizeof head, digits, 6);
  return unit;
}

uint32_t pictureNumber(const FlvReadTag& tag) {
  // 5 bytes of AVC packet header, 4 of NAL length, the NAL header, the number.
  return uint32_t(atoi(std::string(tag.data.begin() + 10, tag.data.begin() + 16).c_str()));
}

// The recorder's descriptor of the file at `path` turned into the write end
// of a pipe that nobody reads yet, as a disk that stalls: its writes block
// once the pipe is full. The read end (not blocking), or -1.
int stallFile(const std::string& path) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  fcntl(ends[1], F_SETFL, 0);
  int found = -1;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == path) found = std::stoi(e.path().filename().string());
  }
  const bool stalled = found >= 0 && dup3(ends[1], found, O_CLOEXEC) == found;
  close(ends[1]);
  if (stalled) return ends[0];
  close(ends[0]);
  return -1;
}

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kv-rec-XXXXXX";
    dir_ = mkdtemp(tmpl);
    record_ctrl_set_record_flv_or_mp4(false);
  }
  void TearDown() override {
    record_ctrl_set_record_flv_or_mp4(false);
    std::filesystem::remove_all(dir_);
  }
  static const RecordingMedia& media() { return recording_media(UnitForm::Plain); }
  static void video(_RecordCtrl* r, size_t unit) {
    const auto& u = media().units[unit];
    EXPECT_EQ(record_ctrl_packet_video(r, u.data(), uint32_t(u.size())), 1);
  }
  std::string dir_;
};

TEST_F(Recorder, TakesTheFormatCurrentAtItsStartAndKeepsIt) {
  record_ctrl_set_record_flv_or_mp4(true);
  _RecordCtrl* flv = record_ctrl_start_record((dir_ + "/a.flv").c_str(), 320, 240, 30, 2, 48000, 0);
  ASSERT_NE(flv, nullptr);
  record_ctrl_set_record_flv_or_mp4(false);
  _RecordCtrl* mp4 = record_ctrl_start_record((dir_ + "/b.mp4").c_str(), 320, 240, 30, 2, 48000, 0);
  ASSERT_NE(mp4, nullptr);
  record_ctrl_set_record_flv_or_mp4(true);
  for (size_t v = 0; v < 3; ++v) {
    video(flv, v);
    video(mp4, v);
  }
  int w = 0, h = 0, fps = 0;
  EXPECT_EQ(record_ctrl_get_video_width_height_fps(mp4, &w, &h, &fps), 1);
  EXPECT_EQ(w * 10000 + h * 10 + fps, 320 * 10000 + 240 * 10 + 30);
  EXPECT_STREQ(record_ctrl_get_record_file_name(flv), (dir_ + "/a.flv").c_str());
  record_ctrl_stop_record(flv);
  record_ctrl_stop_record(mp4);

  EXPECT_TRUE(read_flv(dir_ + "/a.flv").header_ok);
  std::ifstream in(dir_ + "/b.mp4", std::ios::binary);
  char head[8] = {};
  in.read(head, 8);
  EXPECT_EQ(std::string(head + 4, 4), "ftyp");
}

TEST_F(Recorder, AWriterThatCannotBeCreatedLeavesNothingBehind) {
  const int threads = threadCount();
  // A path the file system takes but the recorder's 1024 bytes cannot hold.
  std::string deep = dir_;
  while (deep.size() < 1100) deep += "/" + std::string(200, 'd');
  std::filesystem::create_directories(deep);
  const std::string too_long = deep + "/x.rec";
  for (bool flv : {false, true}) {
    record_ctrl_set_record_flv_or_mp4(flv);
    EXPECT_EQ(record_ctrl_start_record("", 320, 240, 30, 2, 48000, 0), nullptr);
    EXPECT_EQ(record_ctrl_start_record((dir_ + "/gone/x").c_str(), 320, 240, 30, 2, 48000, 0), nullptr);
    EXPECT_EQ(record_ctrl_start_record(too_long.c_str(), 320, 240, 30, 2, 48000, 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(too_long));
  }
  EXPECT_EQ(threadCount(), threads);
  // The null recorder is answered everywhere.
  const uint8_t b = 0;
  EXPECT_EQ(record_ctrl_packet_video(nullptr, &b, 1), 0);
  EXPECT_EQ(record_ctrl_packet_audio(nullptr, &b, 1), 0);
  EXPECT_EQ(record_ctrl_is_recording(nullptr), 0);
  EXPECT_EQ(record_ctrl_get_errno(nullptr), 0u);
  EXPECT_EQ(record_ctrl_get_record_file_name(nullptr), nullptr);
  EXPECT_EQ(record_ctrl_get_video_width_height_fps(nullptr, nullptr, nullptr, nullptr), 0);
  record_ctrl_stop_record(nullptr);
}

TEST_F(Recorder, WhatWasQueuedAtTheStopIsWritten) {
  record_ctrl_set_record_flv_or_mp4(true);
  _RecordCtrl* r = record_ctrl_start_record((dir_ + "/a.flv").c_str(), 320, 240, 30, 2, 48000, 0);
  ASSERT_NE(r, nullptr);
  // Far more than the writer's pace of one picture every 10 ms takes before the stop.
  for (size_t v = 0; v < 40; ++v) video(r, v);
  for (size_t a = 0; a < 40; ++a) {
    const auto& f = media().clip->aac_frames[a];
    record_ctrl_packet_audio(r, f.data(), uint32_t(f.size()));
  }
  record_ctrl_stop_record(r);
  const FlvRead read = read_flv(dir_ + "/a.flv");
  int pictures = 0, frames = 0;
  for (const auto& t : read.tags) {
    pictures += t.type == 9;
    frames += t.type == 8;
  }
  EXPECT_EQ(pictures, 40 + 1);  // and the sequence header
  EXPECT_EQ(frames, 40 + 1);
}

TEST_F(Recorder, AStalledWriterKeepsTheNewest360Pictures) {
  // The file's descriptor becomes a pipe nobody reads yet: the writer blocks
  // once the pipe's buffer is full.
  const std::string path = dir_ + "/stalled.flv";
  record_ctrl_set_record_flv_or_mp4(true);
  _RecordCtrl* r = record_ctrl_start_record(path.c_str(), 320, 240, 30, 2, 48000, 0);
  ASSERT_NE(r, nullptr);
  const int rfd = stallFile(path);
  ASSERT_GE(rfd, 0);
  video(r, 0);  // parameter sets and IDR: the file's header part
  const size_t picture = 8192;
  for (uint32_t n = 1; n <= 20; ++n) {
    const auto unit = numberedPicture(n, picture);
    record_ctrl_packet_video(r, unit.data(), uint32_t(unit.size()));
  }
  // 20 x 8 KiB cannot pass the pipe: wait until it stops filling, the writer blocked.
  int queued = -1, unchanged = 0;
  ASSERT_TRUE(waitFor([&] {
    int now = 0;
    ioctl(rfd, FIONREAD, &now);
    unchanged = now == queued ? unchanged + 1 : 0;
    queued = now;
    return now > 32768 && unchanged >= 20;
  }));
  for (uint32_t n = 21; n <= 1020; ++n) {
    const auto unit = numberedPicture(n, picture);
    record_ctrl_packet_video(r, unit.data(), uint32_t(unit.size()));
  }
  // The pipe is read from now on: the writer catches up, a picture every
  // 10 ms. The stop is made once the newest picture has come through: a stop
  // writes what is still queued for at most a second (a disk that stalled
  // must not hold it), which a loaded machine can take longer than.
  std::vector<uint8_t> bytes;  // the FLV header, written before the stall, then the pipe's
  {
    std::ifstream head(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(head), {});
  }
  std::atomic<bool> newest_read{false};
  const std::string newest = "001020";
  fcntl(rfd, F_SETFL, 0);
  std::thread reader([&] {
    uint8_t buf[65536];
    ssize_t n;
    while ((n = read(rfd, buf, sizeof buf)) > 0) {
      bytes.insert(bytes.end(), buf, buf + n);
      const auto from = bytes.end() - std::min<ptrdiff_t>(ptrdiff_t(bytes.size()), n + ptrdiff_t(newest.size()));
      if (std::search(from, bytes.end(), newest.begin(), newest.end()) != bytes.end()) newest_read = true;
    }
    close(rfd);
  });
  EXPECT_TRUE(waitFor([&] { return newest_read.load(); }, 120s)) << "picture 1020 did not come through";
  record_ctrl_stop_record(r);
  reader.join();

  const std::string copy = dir_ + "/copy.flv";
  std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  const FlvRead read = read_flv(copy);
  EXPECT_TRUE(read.whole);
  std::vector<uint32_t> numbers;
  for (const auto& t : read.tags) {
    if (t.type == 9 && t.data.size() > 14 && t.data[9] == 0x41) numbers.push_back(pictureNumber(t));
  }
  ASSERT_GE(numbers.size(), 360u);
  ASSERT_LT(numbers.size(), 400u);
  // The tail is exactly the newest 360, in order; what comes before, the
  // writer took before the stall.
  for (size_t i = 0; i < 360; ++i) EXPECT_EQ(numbers[numbers.size() - 360 + i], 661 + i) << i;
  for (size_t i = 0; i + 360 < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1);
}

TEST_F(Recorder, CountsFailedWritesUntilOneSucceeds) {
  _RecordCtrl* r = record_ctrl_start_record((dir_ + "/a.mp4").c_str(), 320, 240, 30, 2, 48000, 0);
  ASSERT_NE(r, nullptr);
  for (size_t v = 1; v <= 5; ++v) video(r, v);  // pictures before any parameter sets
  EXPECT_TRUE(waitFor([&] { return record_ctrl_get_errno(r) == 5; })) << record_ctrl_get_errno(r);
  video(r, 0);
  EXPECT_TRUE(waitFor([&] { return record_ctrl_get_errno(r) == 0; }));
  record_ctrl_stop_record(r);
}

TEST_F(Recorder, CountsFlvWritesTheDiskRefuses) {
  // A disk that fills up with the file's first bytes: every later write fails.
  media();  // made before the limit, which would hold for the tools that make it
  record_ctrl_set_record_flv_or_mp4(true);
  const std::string path = dir_ + "/a.flv";
  _RecordCtrl* r = record_ctrl_start_record(path.c_str(), 320, 240, 30, 2, 48000, 0);
  ASSERT_NE(r, nullptr);
  const FileSizeLimit full(std::filesystem::file_size(path));
  ASSERT_TRUE(full.ok());
  for (size_t v = 0; v < 4; ++v) video(r, v);
  EXPECT_TRUE(waitFor([&] { return record_ctrl_get_errno(r) == 4; })) << record_ctrl_get_errno(r);
  EXPECT_EQ(record_ctrl_get_write_error(r), EFBIG);
  record_ctrl_stop_record(r);
  EXPECT_FALSE(std::filesystem::exists(path)) << "no frame ever reached it";
}

// A USB disk with no room left while df still reports space: a tmpfs that
// a file has filled. Neither format starts there, and neither leaves a file.
TEST_F(Recorder, AFullDiskRefusesTheStartAndKeepsNoFile) {
  const int status = run_in_private_mountns([&] {
    const std::string disk = dir_ + "/disk";
    ASSERT_TRUE(mount_small_disk(disk, 256 << 10));
    ASSERT_TRUE(fill_disk(disk));
    const int threads = threadCount();
    for (const bool flv : {false, true}) {
      record_ctrl_set_record_flv_or_mp4(flv);
      const std::string path = disk + (flv ? "/VID_1.flv" : "/VID_1.mp4");
      EXPECT_EQ(record_ctrl_start_record(path.c_str(), 320, 240, 30, 2, 48000, 0), nullptr) << path;
    }
    EXPECT_EQ(files_besides_filler(disk), std::vector<std::string>{});
    EXPECT_EQ(threadCount(), threads);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

TEST(RecorderStamps, UnitsArrivingTogetherKeepTheirOwnDecodeTimes) {
  char tmpl[] = "/tmp/kv-rec-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  VirtualClock clock;
  record_ctrl_set_record_flv_or_mp4(false);
  _RecordCtrl* r = record_ctrl_start_record((dir + "/a.mp4").c_str(), 320, 240, 30, 2, 48000, 0);
  ASSERT_NE(r, nullptr);
  const RecordingMedia& media = recording_media(UnitForm::Plain);
  clock.advanceMs(100);
  // Three pictures and six AAC frames in the same millisecond: a producer catching up.
  for (size_t v = 0; v < 3; ++v) record_ctrl_packet_video(r, media.units[v].data(), uint32_t(media.units[v].size()));
  for (size_t a = 0; a < 6; ++a) {
    const auto& f = media.clip->aac_frames[a];
    record_ctrl_packet_audio(r, f.data(), uint32_t(f.size()));
  }
  record_ctrl_stop_record(r);

  const Mp4Read read = read_mp4(dir + "/a.mp4");
  std::vector<uint32_t> video, audio;
  for (const Mp4Box* traf : read.all("moof/traf")) {
    auto& out = read.u32(traf->children[0].body) == 2 ? video : audio;
    for (const auto& s : trun_samples(read, traf->children[2])) out.push_back(s.duration);
  }
  ASSERT_EQ(video.size(), 3u);
  EXPECT_EQ(video[1], 90u);  // a millisecond apart at 90 kHz
  EXPECT_EQ(video[2], 90u);
  // 1024 samples each (21.3 ms), in whole milliseconds: 21 or 22 at 48 kHz.
  ASSERT_EQ(audio.size(), 6u);
  for (size_t i = 1; i < audio.size(); ++i) EXPECT_TRUE(audio[i] == 21 * 48 || audio[i] == 22 * 48) << audio[i];
  std::filesystem::remove_all(dir);
}

}  // namespace
