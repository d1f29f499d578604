// The recording service over USB disks that a fake `df` lists under a device
// root, fed by a programme thread that plays an encoded clip at its rate the
// way the encoder's fan-out does, and restarts it at its IDR when the
// service asks the encoder for one.
#include "recording_control.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "castkit_api.h"
#include "device_root.h"
#include "fake_df.h"
#include "record_ctrl.h"
#include "record_file_size.h"
#include "recording_media.h"
#include "udisk_ctrl.h"
#include "video/h26x_encoder_ctrl.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::atomic<int> g_idr_requests{0};

// One IDR, at the start: any later picture that decodes on its own is one
// the service asked for.
const MediaFixture& longGop() {
  static const MediaFixture* clip = MediaFixture::make(320, 240, 30, 4, 0, "keyint=1000:min-keyint=1000:scenecut=0");
  return *clip;
}

template <typename Condition>
bool waitFor(Condition done, std::chrono::milliseconds limit = 10000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Plays the clip from its IDR at 30 fps (and its AAC frames, one or two
// with each picture) into the recording while one runs and its picture size
// matches, as the fan-out and the programme audio do. Asked for an IDR, it
// hands one over at once, the quickest an encoder could.
class Programme {
 public:
  explicit Programme(const MediaFixture& clip) : clip_(clip) {
    active_ = this;
    thread_ = std::thread([this] { run(); });
  }
  ~Programme() {
    run_ = false;
    thread_.join();
    active_ = nullptr;
  }
  int sent() const { return sent_.load(); }
  static void idrNow() {
    if (!active_) return;
    std::lock_guard<std::mutex> lock(active_->mutex_);
    active_->next_ = 0;
    active_->sendNext();
  }

 private:
  void run() {
    auto due = std::chrono::steady_clock::now();
    while (run_) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        sendNext();
      }
      due += std::chrono::microseconds(1000000 / 30);
      std::this_thread::sleep_until(due);
    }
  }
  void sendNext() {
    if (next_ == clip_.video_units.size()) next_ = 0;
    int w = 0, h = 0, fps = 0;
    if (kovavesk_is_recording_media_file() && kovavesk_record_get_video_width_height_fps(&w, &h, &fps) &&
        w == clip_.width && h == clip_.height) {
      const auto& unit = clip_.video_units[next_];
      kovavesk_record_media_file_packet_video(unit.data(), uint32_t(unit.size()));
      sent_.fetch_add(1);
      // 1.6 AAC frames a picture: 48000 / 1024 / 30.
      for (; frame_ * 1024 * 30 < uint64_t(sent_.load()) * 48000; ++frame_) {
        const auto& f = clip_.aac_frames[frame_ % clip_.aac_frames.size()];
        kovavesk_record_media_file_packet_audio(f.data(), uint32_t(f.size()));
      }
    }
    ++next_;
  }

  static Programme* active_;
  const MediaFixture& clip_;
  std::mutex mutex_;
  size_t next_ = 0;
  uint64_t frame_ = 0;
  std::atomic<bool> run_{true};
  std::atomic<int> sent_{0};
  std::thread thread_;
};
Programme* Programme::active_ = nullptr;

}  // namespace

// The encoder's IDR request, as the codecs module answers it.
void kovavesk_h26x_encoder_set_idr(void) {
  g_idr_requests.fetch_add(1);
  Programme::idrNow();
}

namespace {

// The file the size probe reports as 3.9 GiB; the control thread asks.
std::mutex g_large_mutex;
std::string g_large;
void setLarge(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_large_mutex);
  g_large = path;
}
uint64_t sizeProbe(const char* path) {
  std::lock_guard<std::mutex> lock(g_large_mutex);
  return g_large == path ? (uint64_t(39) << 30) / 10 : record_file_allocated_bytes(path);
}

class RecordingControl : public ::testing::Test {
 protected:
  void SetUp() override {
    setDisks({});
    kovavesk_record_set_check_period_ms(50);
    kovavesk_record_media_file_set_record_flv_or_mp4(false);
    g_idr_requests = 0;
  }
  void TearDown() override {
    kovavesk_stop_record_media_file();
    record_set_file_size_probe(nullptr);
    setLarge("");
    kovavesk_record_media_file_set_record_flv_or_mp4(false);
  }

  // The mounted disks, by folder name under /media ("udisk0"); each listed
  // with 29G free unless its name ends in "-full".
  void setDisks(const std::vector<std::string>& names) {
    std::string df;
    for (const std::string& name : names) {
      const std::string mount = root_.root() + "/media/" + name;
      fs::create_directories(mount);
      const bool full = name.size() > 5 && name.compare(name.size() - 5, 5, "-full") == 0;
      df += "/dev/sdx1 30G 1.0G " + std::string(full ? "50M" : "29G") + " 4% " + mount + "\n";
    }
    df_.list(df);
    udisk_ctrl_get_mount_udisk_info();
  }
  std::string folder(const std::string& disk) const { return root_.root() + "/media/" + disk + "/kova-quarn/record"; }
  static std::vector<std::string> files(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string current() {
    const char* name = kovavesk_get_current_media_file_name();
    return name ? name : "";
  }
  static _RecordCtrl* start() {
    const MediaFixture& clip = longGop();
    return kovavesk_start_record_media_file(clip.width, clip.height, clip.fps, 2, 48000);
  }

  TempDeviceRoot root_;
  FakeDf df_{root_};
};

TEST_F(RecordingControl, ALostDiskMovesTheRecordingToTheNextFromAnAskedIdr) {
  setDisks({"udisk0", "udisk1"});
  ASSERT_NE(start(), nullptr);
  Programme programme(longGop());
  const std::string first = current();
  EXPECT_EQ(first.rfind(folder("udisk0") + "/VID_", 0), 0u) << first;
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= 30; }));

  setDisks({"udisk1"});  // slot 0 pulled
  ASSERT_TRUE(waitFor([&] { return current().rfind(folder("udisk1"), 0) == 0; }));
  const int at_roll = programme.sent();
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= at_roll + 30; }));
  kovavesk_stop_record_media_file();
  EXPECT_FALSE(kovavesk_is_recording_media_file());
  EXPECT_EQ(g_idr_requests.load(), 1);

  // The old file was finished and reads cleanly; the new one begins with the
  // IDR the service asked for (the clip's first picture) and reads cleanly.
  const DecodedFile old_file = decode_file(first);
  EXPECT_EQ(old_file.errors, "");
  EXPECT_GE(old_file.picture_hashes.size(), 30u);
  const auto moved = files(folder("udisk1"));
  ASSERT_EQ(moved.size(), 1u);
  const DecodedFile new_file = decode_file(moved[0]);
  EXPECT_EQ(new_file.errors, "");
  ASSERT_GE(new_file.picture_hashes.size(), 25u);
  const DecodedFile source = decode_file(longGop().h264_path);
  EXPECT_EQ(new_file.picture_hashes[0], source.picture_hashes[0]);
}

TEST_F(RecordingControl, ANewDiskInThePulledDisksSlotIsNotTakenForIt) {
  setDisks({"udisk0"});
  ASSERT_NE(start(), nullptr);
  Programme programme(longGop());
  const std::string first = current();
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= 20; }));
  // Pulled, and another disk plugged in before the next pass: it takes slot 0.
  setDisks({"udisk7"});
  ASSERT_STREQ(udisk_ctrl_get_mnt_path(0), (root_.root() + "/media/udisk7").c_str());
  ASSERT_TRUE(waitFor([&] { return current().rfind(folder("udisk7"), 0) == 0; }));
  kovavesk_stop_record_media_file();
  EXPECT_EQ(files(folder("udisk7")).size(), 1u);
  EXPECT_EQ(decode_file(first).errors, "");
}

class RecordingRoll : public RecordingControl, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordingRoll, AFileNearFat32sLimitRollsOnTheSameDiskUnderANewName) {
  kovavesk_record_media_file_set_record_flv_or_mp4(GetParam());
  setDisks({"udisk0", "udisk1"});
  record_set_file_size_probe(sizeProbe);
  ASSERT_NE(start(), nullptr);
  Programme programme(longGop());
  const std::string first = current();
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= 20; }));
  const uintmax_t before = fs::file_size(first);
  setLarge(first);
  ASSERT_TRUE(waitFor([&] { return !current().empty() && current() != first; }));
  const std::string second = current();
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= 50; }));
  kovavesk_stop_record_media_file();

  // Same disk, a name of its own (a roll within the same second gets "_1"),
  // the first file kept whole.
  EXPECT_EQ(files(folder("udisk0")), (std::vector<std::string>{std::min(first, second), std::max(first, second)}));
  EXPECT_TRUE(files(folder("udisk1")).empty());
  EXPECT_GE(fs::file_size(first), before);
  for (const std::string& f : {first, second}) {
    const DecodedFile d = decode_file(f);
    EXPECT_EQ(d.errors, "") << f;
    EXPECT_GT(d.picture_hashes.size(), 5u) << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingRoll, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Flv" : "Mp4"); });

TEST_F(RecordingControl, ARollThatCannotOpenItsFileKeepsTheCurrentOneAndTriesAgain) {
  setDisks({"udisk0"});
  record_set_file_size_probe(sizeProbe);
  ASSERT_NE(start(), nullptr);
  Programme programme(longGop());
  const std::string first = current();
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= 10; }));
  // No descriptor left for a new file while the roll is due.
  rlimit old;
  getrlimit(RLIMIT_NOFILE, &old);
  const int lowest_free = dup(0);
  close(lowest_free);
  rlimit none = old;
  none.rlim_cur = rlim_t(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  setLarge(first);
  std::this_thread::sleep_for(400ms);  // several passes
  const std::string during = current();
  const bool recording = kovavesk_is_recording_media_file();
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(during, first);
  EXPECT_TRUE(recording);
  ASSERT_TRUE(waitFor([&] { return !current().empty() && current() != first; }));
  const int at_roll = programme.sent();
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= at_roll + 10; }));
  kovavesk_stop_record_media_file();
  EXPECT_EQ(files(folder("udisk0")).size(), 2u);
  const DecodedFile kept = decode_file(first);
  EXPECT_EQ(kept.errors, "");
  EXPECT_GE(kept.picture_hashes.size(), 20u);  // it went on recording while the roll waited
}

TEST_F(RecordingControl, RepeatedWriteFailuresRollToANewFile) {
  setDisks({"udisk0"});
  ASSERT_NE(start(), nullptr);
  const std::string first = current();
  // Pictures that never bring parameter sets: every write is refused.
  const auto& clip = longGop();
  for (int i = 0; i < 125; ++i) {
    const auto& unit = clip.video_units[1 + size_t(i) % 10];
    kovavesk_record_media_file_packet_video(unit.data(), uint32_t(unit.size()));
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(waitFor([&] { return !current().empty() && current() != first; }));
  kovavesk_stop_record_media_file();
  EXPECT_EQ(files(folder("udisk0")).size(), 2u);
}

TEST_F(RecordingControl, TheLastDiskGoneEndsTheRecordingAndANewStartNeedsNoStop) {
  setDisks({"udisk0"});
  ASSERT_NE(start(), nullptr);
  Programme programme(longGop());
  const std::string first = current();
  EXPECT_EQ(start(), nullptr);  // one recording at a time
  ASSERT_TRUE(waitFor([&] { return programme.sent() >= 30; }));
  EXPECT_TRUE(castkit_is_recording());

  setDisks({});
  ASSERT_TRUE(waitFor([&] { return !kovavesk_is_recording_media_file(); }));
  EXPECT_EQ(kovavesk_get_current_media_file_name(), nullptr);
  EXPECT_FALSE(castkit_is_recording());
  const DecodedFile d = decode_file(first);
  EXPECT_EQ(d.errors, "");
  EXPECT_GE(d.picture_hashes.size(), 25u);

  setDisks({"udisk0"});
  EXPECT_NE(start(), nullptr);
  EXPECT_TRUE(kovavesk_is_recording_media_file());
  EXPECT_NE(current(), first);
}

TEST_F(RecordingControl, NoUsableDiskRefusesTheStart) {
  EXPECT_EQ(start(), nullptr);
  setDisks({"udisk0-full"});
  EXPECT_EQ(start(), nullptr);
  EXPECT_FALSE(kovavesk_is_recording_media_file());
  EXPECT_EQ(kovavesk_get_current_media_file_name(), nullptr);
  int w = -1;
  EXPECT_EQ(kovavesk_record_get_video_width_height_fps(&w, nullptr, nullptr), 0);
  EXPECT_EQ(w, -1);
}

TEST_F(RecordingControl, AStopAndAStartInOneSecondNeverReuseAName) {
  setDisks({"udisk0"});
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(start(), nullptr);
    names.push_back(current());
    kovavesk_stop_record_media_file();
  }
  EXPECT_EQ(files(folder("udisk0")).size(), 3u);
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  EXPECT_NE(names[0], names[2]);
}

struct DiskCase {
  const char* name;
  std::vector<std::string> disks;  // "-full": no space, "-ro": listed but not writable
  bool exist, no_space, read_only;
  int selected;
  const char* first_path;  // under /media, "" for none
};
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class UdiskQuestions : public RecordingControl, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(UdiskQuestions, AnswerFromTheDiskTable) {
  const DiskCase& c = GetParam();
  std::string df;
  for (const std::string& d : c.disks) {
    const bool full = d.find("-full") != std::string::npos, ro = d.find("-ro") != std::string::npos;
    const std::string mount = root_.root() + "/media/" + d;
    if (!ro) fs::create_directories(mount);  // a mount point that is not there cannot be written
    df += "/dev/sdx1 30G 1.0G " + std::string(full ? "50M" : "29G") + " 4% " + mount + "\n";
  }
  df_.list(df);
  udisk_ctrl_get_mount_udisk_info();
  EXPECT_EQ(kovavesk_udisk_is_exist_udisk(), c.exist);
  EXPECT_EQ(kovavesk_udisk_is_no_enough_space(), c.no_space);
  EXPECT_EQ(kovavesk_udisk_is_read_only(), c.read_only);
  EXPECT_EQ(kovavesk_record_select_udisk(), c.selected);
  const char* path = kovavesk_udisk_ctrl_get_mnt_path();
  EXPECT_EQ(path ? std::string(path) : "", *c.first_path ? root_.root() + "/media/" + c.first_path : "");
  EXPECT_EQ(castkit_is_exist_udisk(), c.exist);
  EXPECT_EQ(castkit_udisk_is_read_only(), c.read_only);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UdiskQuestions,
    ::testing::Values(DiskCase{"none", {}, false, true, true, -1, ""},
                      DiskCase{"one", {"udisk0"}, true, false, false, 0, "udisk0"},
                      DiskCase{"full then free", {"udisk0-full", "udisk1"}, true, false, false, 1, "udisk0-full"},
                      DiskCase{"only full", {"udisk0-full"}, true, true, false, -1, "udisk0-full"},
                      DiskCase{"read-only first", {"udisk0-ro", "udisk1"}, true, false, true, 1, "udisk0-ro"},
                      DiskCase{"writable first", {"udisk0", "udisk1-ro"}, true, false, false, 0, "udisk0"}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(uint8_t(ch))) ch = '_';
      return n;
    });

// Selecting a format retunes the encoder: FLV from MP4 keeps the bit rate and
// GOP and sets 4096 kbit/s and GOP 10; MP4 gives those two back.
struct FormatStep {
  const char* action;  // "flv", "mp4" or "size" (the operator picks 1280x720 at 50 fps)
  int kbps, gop, width, fps;
};

TEST_F(RecordingControl, SwitchingFormatsRetunesOnlyBitRateAndGop) {
  kovavesk_set_h26x_encoder_params(0, 8000, 1920, 1080, 60, 30, 0, 0);
  const FormatStep steps[] = {
      {"mp4", 8000, 30, 1920, 60},   // no switch to FLV before: nothing to give back
      {"flv", 4096, 10, 1920, 60},   //
      {"flv", 4096, 10, 1920, 60},   // again: what is kept stays 8000 and 30
      {"size", 4096, 10, 1280, 50},  //
      {"mp4", 8000, 30, 1280, 50},   // size and rate as they are now
      {"mp4", 8000, 30, 1280, 50},   //
      {"flv", 4096, 10, 1280, 50},
  };
  for (const FormatStep& s : steps) {
    const std::string action = s.action;
    if (action == "size") {
      int kbps = 0, gop = 0;
      kovavesk_get_h26x_encoder_params(nullptr, &kbps, nullptr, nullptr, nullptr, &gop, nullptr, nullptr);
      kovavesk_set_h26x_encoder_params(0, kbps, 1280, 720, 50, gop, 0, 0);
    } else {
      kovavesk_record_media_file_set_record_flv_or_mp4(action == "flv");
      EXPECT_EQ(kovavesk_record_media_file_is_flv_or_mp4(), action == "flv");
      EXPECT_EQ(castkit_record_media_file_is_flv_or_mp4(), action == "flv");
    }
    int kbps = 0, width = 0, fps = 0, gop = 0;
    kovavesk_get_h26x_encoder_params(nullptr, &kbps, &width, nullptr, &fps, &gop, nullptr, nullptr);
    EXPECT_EQ(kbps, s.kbps) << action;
    EXPECT_EQ(gop, s.gop) << action;
    EXPECT_EQ(width, s.width) << action;
    EXPECT_EQ(fps, s.fps) << action;
  }
  kovavesk_record_media_file_set_record_flv_or_mp4(false);
  kovavesk_set_h26x_encoder_params(0, 4096, 1920, 1080, 60, 30, 0, 0);
}

TEST_F(RecordingControl, TheEngineApiRecordsThroughTheService) {
  setDisks({"udisk0"});
  castkit_set_record_flv_or_mp4(true);
  EXPECT_EQ(castkit_start_record(320, 240, 30, 2, 48000), 1);
  EXPECT_TRUE(castkit_is_recording());
  EXPECT_EQ(castkit_start_record(320, 240, 30, 2, 48000), 0);
  EXPECT_EQ(current().substr(current().size() - 4), ".flv");
  castkit_stop_record();
  EXPECT_FALSE(castkit_is_recording());
}

}  // namespace
