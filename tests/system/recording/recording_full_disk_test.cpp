// A USB disk that fills while `df` still reports it free: a small tmpfs in a
// private mount namespace, listed by a fake `df` with 29G available. The
// recording, fed at the programme's rate through the engine API, must follow
// what its writes say: end (the record state turns off), or go on on the
// second disk; and what reached the full disk must play. A disk full before
// the start refuses it, and a recording no picture could reach leaves no file.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "castkit_api.h"
#include "device_root.h"
#include "fake_df.h"
#include "netns.h"
#include "recording_control.h"
#include "recording_media.h"
#include "small_disk.h"
#include "udisk_ctrl.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Second { None, Free, AlsoFull };

struct FullDiskCase {
  const char* name;
  bool flv;
  Second second;  // what the second disk is, when there is one
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {
 protected:
  void SetUp() override {
    for (const char* disk : {"udisk0", "udisk1"}) fs::create_directories(mount(disk));
  }
  std::string mount(const std::string& disk) const { return root_.root() + "/media/" + disk; }

  TempDeviceRoot root_;
  FakeDf df_{root_};
};

// About a second and a half of the clip's programme.
size_t diskBytes(const MediaFixture& clip) {
  size_t bytes = 0;
  for (const auto& u : clip.video_units) bytes += u.size();
  for (const auto& f : clip.aac_frames) bytes += f.size();
  const size_t per_second = bytes * size_t(clip.fps) / clip.video_units.size();
  return (per_second * 3 / 2 + 4095) / 4096 * 4096;
}

std::string currentFile() {
  const char* name = kovavesk_get_current_media_file_name();
  return name ? name : "";
}

TEST_P(FullDisk, TheRecordingFollowsItsWritesNotDf) {
  const FullDiskCase& c = GetParam();
  const MediaFixture& clip = MediaFixture::get();  // made before the fork, so the child only records
  const int status = run_in_private_mountns([&] {
    const std::string options = "size=" + std::to_string(diskBytes(clip));
    for (const char* disk : {"udisk0", "udisk1"}) {
      if (disk[5] == '1' && c.second != Second::AlsoFull) break;
      ASSERT_EQ(::mount("tmpfs", mount(disk).c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()), 0)
          << strerror(errno);
    }
    std::string df = "/dev/sdx1 30G 1.0G 29G 4% " + mount("udisk0") + "\n";
    if (c.second != Second::None) df += "/dev/sdy1 30G 1.0G 29G 4% " + mount("udisk1") + "\n";
    df_.list(df);
    udisk_ctrl_get_mount_udisk_info();
    kovavesk_record_set_check_period_ms(100);
    castkit_set_record_flv_or_mp4(c.flv);
    ASSERT_NE(castkit_start_record(clip.width, clip.height, clip.fps, 2, 48000), 0);
    const std::string first = currentFile();
    ASSERT_EQ(first.rfind(mount("udisk0"), 0), 0u) << first;

    // The programme at its rate until the recording has left the full disk,
    // then three seconds more: the clip's next IDR starts the new file.
    const auto limit = Clock::now() + std::chrono::seconds(15);
    auto due = Clock::now();
    size_t frame = 0, left_at = 0;
    for (size_t n = 0; Clock::now() < limit && (left_at == 0 || n < left_at + 90); ++n) {
      const auto& unit = clip.video_units[n % clip.video_units.size()];
      kovavesk_record_media_file_packet_video(unit.data(), uint32_t(unit.size()));
      for (; frame * 1024 * 30 < (n + 1) * 48000; ++frame) {
        const auto& f = clip.aac_frames[frame % clip.aac_frames.size()];
        kovavesk_record_media_file_packet_audio(f.data(), uint32_t(f.size()));
      }
      const bool left =
          c.second == Second::Free ? currentFile().rfind(mount("udisk1"), 0) == 0 : !castkit_is_recording();
      if (left && left_at == 0) left_at = n;
      due += std::chrono::microseconds(1000000 / 30);
      std::this_thread::sleep_until(due);
    }
    ASSERT_NE(left_at, 0u) << "still recording onto the full disk";
    if (c.second == Second::Free) {
      EXPECT_TRUE(castkit_is_recording());
      const std::string second = currentFile();
      castkit_stop_record();
      const DecodedFile moved = decode_file(second);
      EXPECT_EQ(moved.errors, "") << second;
      EXPECT_GE(moved.picture_hashes.size(), 20u) << second;
    }
    EXPECT_FALSE(castkit_is_recording());
    // One file on each disk that filled, never a second one the recording
    // went back for; and what reached the first disk plays.
    const auto files = [](const std::string& disk) {
      size_t n = 0;
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(disk, ec)) n += e.is_regular_file() ? 1 : 0;
      return n;
    };
    EXPECT_EQ(files(mount("udisk0")), 1u);
    if (c.second != Second::None) {
      EXPECT_EQ(files(mount("udisk1")), 1u);
    }
    const DecodedFile kept = decode_file(first);
    EXPECT_EQ(kept.errors, "") << first;
    EXPECT_GE(kept.picture_hashes.size(), 10u) << first;
  });
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk,
                         ::testing::Values(FullDiskCase{"FlvEnds", true, Second::None},
                                           FullDiskCase{"Mp4Ends", false, Second::None},
                                           FullDiskCase{"FlvMovesToTheFreeDisk", true, Second::Free},
                                           FullDiskCase{"Mp4MovesToTheFreeDisk", false, Second::Free},
                                           FullDiskCase{"Mp4EndsWhenTheSecondFillsToo", false, Second::AlsoFull}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start the panel's RECORD makes, on a disk a file has filled up: the
// engine refuses it, for both formats, and no file is left for the media
// pages to list.
TEST(FullDiskAtStart, TheStartIsRefusedAndLeavesNoFile) {
  TempDeviceRoot root;
  FakeDf df(root);
  const std::string disk = root.root() + "/media/udisk0";
  const int status = run_in_private_mountns([&] {
    ASSERT_TRUE(mount_small_disk(disk, 1 << 20));
    ASSERT_TRUE(fill_disk(disk));
    df.list("/dev/sdx1 30G 1.0G 29G 4% " + disk + "\n");
    udisk_ctrl_get_mount_udisk_info();
    for (const bool flv : {false, true}) {
      castkit_set_record_flv_or_mp4(flv);
      EXPECT_EQ(castkit_start_record(1920, 1080, 60, 2, 48000), 0) << (flv ? "FLV" : "MP4");
      EXPECT_FALSE(castkit_is_recording());
      EXPECT_EQ(kovavesk_get_current_media_file_name(), nullptr);
    }
    EXPECT_EQ(files_besides_filler(disk), std::vector<std::string>{});
    // The same disk with room again records.
    std::filesystem::remove(disk + "/filler");
    EXPECT_NE(castkit_start_record(1920, 1080, 60, 2, 48000), 0);
    castkit_stop_record();
  });
  EXPECT_EQ(status, 0);
}

// Room for the file's first bytes and its tracks, not for a picture: the
// recording starts, its writes fail, it ends, and the file that holds no
// sample goes with it.
TEST(FullDiskAtStart, ARecordingNoPictureReachedLeavesNoFile) {
  TempDeviceRoot root;
  FakeDf df(root);
  const std::string disk = root.root() + "/media/udisk0";
  const MediaFixture& clip = MediaFixture::get();
  const int status = run_in_private_mountns([&] {
    ASSERT_TRUE(mount_small_disk(disk, 1 << 20));
    ASSERT_TRUE(fill_disk(disk, 1));
    df.list("/dev/sdx1 30G 1.0G 29G 4% " + disk + "\n");
    udisk_ctrl_get_mount_udisk_info();
    kovavesk_record_set_check_period_ms(100);
    castkit_set_record_flv_or_mp4(false);
    ASSERT_NE(castkit_start_record(clip.width, clip.height, clip.fps, 2, 48000), 0);
    const std::string file = currentFile();
    ASSERT_TRUE(fs::exists(file)) << file;
    // The clip at its rate until the recording has ended by itself.
    const auto limit = Clock::now() + std::chrono::seconds(15);
    auto due = Clock::now();
    size_t frame = 0;
    for (size_t n = 0; castkit_is_recording() && Clock::now() < limit; ++n) {
      const auto& unit = clip.video_units[n % clip.video_units.size()];
      kovavesk_record_media_file_packet_video(unit.data(), uint32_t(unit.size()));
      for (; frame * 1024 * 30 < (n + 1) * 48000; ++frame) {
        const auto& f = clip.aac_frames[frame % clip.aac_frames.size()];
        kovavesk_record_media_file_packet_audio(f.data(), uint32_t(f.size()));
      }
      due += std::chrono::microseconds(1000000 / 30);
      std::this_thread::sleep_until(due);
    }
    EXPECT_FALSE(castkit_is_recording()) << "still recording onto the full disk";
    EXPECT_EQ(files_besides_filler(disk), std::vector<std::string>{});
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
