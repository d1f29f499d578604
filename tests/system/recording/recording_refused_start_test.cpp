// Starts the engine must refuse, through the engine API the panel calls. A
// USB disk with a Linux file system can hold links: a record folder that is
// one, or a link under the next recording's name, must never have the
// recording written outside the disk, into a folder or over a file of the
// device. And a delayed-replay recording whose start the recorder refused is
// no recording.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "castkit_api.h"
#include "device_root.h"
#include "fake_df.h"
#include "recording_control.h"
#include "systick.h"
#include "udisk_ctrl.h"
#include "video/delayed_playback.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeviceFile = "kept.mp4";
constexpr const char* kDeviceBytes = "a file of the device";

// What the disk holds where the recording goes.
enum class Plant { Nothing, LibraryLink, RecordLink, DanglingLinkAtName, FileLinkAtName };

struct HostileCase {
  const char* name;
  Plant plant;
  bool starts;  // the start goes on, under another name
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// A disk listed by df under the device root, and a folder of the device
// beside it (with one file) that nothing on the disk may reach.
class DiskWithLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(disk_);
    fs::create_directories(outside_);
    root_.writeFile("/usr/sddata/own/" + std::string(kDeviceFile), kDeviceBytes);
  }
  void TearDown() override {
    castkit_stop_record();
    castkit_set_record_flv_or_mp4(false);
  }
  void list() const {
    df_.list("/dev/sdx1 30G 1.0G 29G 4% " + disk_ + "\n");
    udisk_ctrl_get_mount_udisk_info();
  }
  // The folder of the device holds what it held, nothing else.
  void expectOutsideUntouched() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outside_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kDeviceFile});
    EXPECT_EQ(root_.readFile("/usr/sddata/own/" + std::string(kDeviceFile)), kDeviceBytes);
  }

  TempDeviceRoot root_;
  FakeDf df_{root_};
  const std::string disk_ = root_.root() + "/media/udisk0";
  const std::string record_ = disk_ + "/kova-quarn/record";
  const std::string outside_ = root_.root() + "/usr/sddata/own";
};

// The names the recorder gives a recording started in the next few seconds.
std::vector<std::string> nextNames() {
  std::vector<std::string> names;
  const time_t now = time_t(systick_getTick_us() / 1000000u);
  for (time_t t = now; t < now + 5; ++t) {
    struct tm local;
    localtime_r(&t, &local);
    char stem[32];
    strftime(stem, sizeof stem, "VID_%Y%m%d_%H%M%S", &local);
    for (const char* ext : {".flv", ".mp4"}) names.push_back(stem + std::string(ext));
  }
  return names;
}

class HostileDisk : public DiskWithLinks, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileDisk, NothingOutsideTheDiskIsWritten) {
  const HostileCase& c = GetParam();
  switch (c.plant) {
    case Plant::Nothing:
      break;
    case Plant::LibraryLink:
      ASSERT_EQ(symlink(outside_.c_str(), (disk_ + "/kova-quarn").c_str()), 0);
      break;
    case Plant::RecordLink:
      fs::create_directories(disk_ + "/kova-quarn");
      ASSERT_EQ(symlink(outside_.c_str(), record_.c_str()), 0);
      break;
    case Plant::DanglingLinkAtName:
    case Plant::FileLinkAtName:
      fs::create_directories(record_);
      for (const std::string& name : nextNames()) {
        const std::string to = outside_ + "/" + (c.plant == Plant::FileLinkAtName ? kDeviceFile : name);
        ASSERT_EQ(symlink(to.c_str(), (record_ + "/" + name).c_str()), 0);
      }
      break;
  }
  list();
  for (const bool flv : {false, true}) {
    castkit_set_record_flv_or_mp4(flv);
    const bool started = castkit_start_record(320, 240, 30, 2, 48000) != 0;
    EXPECT_EQ(started, c.starts) << (flv ? "FLV" : "MP4");
    EXPECT_EQ(castkit_is_recording(), started);
    if (started) {
      const char* current = kovavesk_get_current_media_file_name();
      ASSERT_NE(current, nullptr);
      const fs::path file(current);
      EXPECT_EQ(file.parent_path(), record_);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
    } else {
      EXPECT_EQ(kovavesk_get_current_media_file_name(), nullptr);
    }
    castkit_stop_record();
  }
  expectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(Disks, HostileDisk,
                         ::testing::Values(HostileCase{"Plain", Plant::Nothing, true},
                                           HostileCase{"LibraryFolderLinksToADeviceFolder", Plant::LibraryLink, false},
                                           HostileCase{"RecordFolderLinksToADeviceFolder", Plant::RecordLink, false},
                                           HostileCase{"ALinkToNothingAtTheName", Plant::DanglingLinkAtName, true},
                                           HostileCase{"ALinkToADeviceFileAtTheName", Plant::FileLinkAtName, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The delayed replay records through the same service: a start the recorder
// refuses (its folder on the disk is a link) is no recording, and once the
// disk is fit a new start records.
TEST_F(DiskWithLinks, ARefusedDelayedReplayRecordingIsNone) {
  ASSERT_EQ(symlink(outside_.c_str(), (disk_ + "/kova-quarn").c_str()), 0);
  list();
  delayed_playback_init();
  delay_playback_set_seconds(1);
  castkit_delayed_playback_enabled(true);
  ASSERT_TRUE(castkit_delayed_playback_is_enabled());

  castkit_delayed_playback_start(true);
  EXPECT_FALSE(castkit_delayed_playback_is_starting());
  EXPECT_FALSE(castkit_is_recording());

  fs::remove(disk_ + "/kova-quarn");
  castkit_delayed_playback_start(true);
  EXPECT_TRUE(castkit_delayed_playback_is_starting());
  EXPECT_TRUE(castkit_is_recording());
  const char* current = kovavesk_get_current_media_file_name();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(fs::path(current).parent_path(), record_);
  EXPECT_EQ(fs::path(current).extension(), ".flv");

  castkit_delayed_playback_start(false);
  EXPECT_FALSE(castkit_delayed_playback_is_starting());
  EXPECT_FALSE(castkit_is_recording());
  castkit_delayed_playback_enabled(false);
  delayed_playback_uninit();
  expectOutsideUntouched();
}

}  // namespace
