// Delayed replay against doubles of its neighbours: the decoder (each unit
// decodes to one picture whose first luma byte is the unit's number), the
// HDMI output ring, the recorder, the encoder parameters and the output
// format. Time is a virtual clock that only the output thread sleeps on.
#include "delayed_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "fourcc.h"
#include "h26x_encoder_ctrl.h"
#include "hdmitx_display.h"
#include "output_format.h"
#include "recording_control.h"
#include "rkmpp_decoder.h"
#include "rkrga.h"
#include "systick.h"
#include "systick_clock.h"

namespace {

struct Shown {
  int unit;
  uint64_t stamp, us;
  int width, height;
};

struct World {
  std::mutex mutex;
  float programme_fps = 60;
  int picture_w = 1920, picture_h = 1088;  // a decoder's 16-aligned strides
  std::vector<Shown> shown;
  std::vector<char> slot;
  bool reserved = false;
  int kbps = 8000, gop = 30, idr = 0;
  bool pacing = true;
  bool recording = false, flv = false;
  bool no_disk = false;  // the recorder finds no usable disk
  int record_args[5] = {0, 0, 0, 0, 0};
  int recorded = 0, stops = 0;
  std::vector<char> picture;
} w;

std::vector<Shown> shown() {
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.shown;
}

void reset() {
  std::lock_guard<std::mutex> lock(w.mutex);
  w.shown.clear();
  w.idr = w.recorded = w.stops = 0;
  w.recording = w.flv = w.reserved = w.no_disk = false;
}

// The output thread runs on virtual time, so what it does takes only real
// CPU time, which a machine busy with other tests may give it late: waits up
// to 20 s.
template <typename F>
bool eventually(F&& condition) {
  for (int i = 0; i < 10000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return condition();
}

void pushUnits(int from, int to) {
  for (int i = from; i < to; ++i) {
    const unsigned char unit[4] = {0, 0, 1, uint8_t(i)};
    delayed_playback_push_video_queue(unit, 4);
  }
}

}  // namespace

// ---- doubles ----
void kovavesk_get_output_format(int* width, int* height, float* fps) {
  if (width) *width = 1920;
  if (height) *height = 1080;
  if (fps) *fps = w.programme_fps;
}

int kovavesk_set_h26x_encoder_params(int, int kbps, int, int, int, int gop, int, int) {
  std::lock_guard<std::mutex> lock(w.mutex);
  w.kbps = kbps;
  w.gop = gop;
  return 0;
}
int kovavesk_get_h26x_encoder_params(int* channel, int* kbps, int* width, int* height, int* fps, int* gop,
                                     int* rotation, int* last) {
  std::lock_guard<std::mutex> lock(w.mutex);
  *channel = 0;
  *kbps = w.kbps;
  *width = 1280;
  *height = 720;
  *fps = 50;
  *gop = w.gop;
  *rotation = 0;
  *last = 0;
  return 0;
}
void kovavesk_h26x_encoder_set_idr(void) {
  std::lock_guard<std::mutex> lock(w.mutex);
  ++w.idr;
}

int rkmpp_decoder_api_init(int, int, int coding) { return coding == 7 ? 0 : -1; }
int rkmpp_decoder_api_process(int index, char* data, unsigned int length, char*, int*, int*,
                              rkmpp_decoder_callback_t callback) {
  if (index != 0 || length < 4) return -1;
  std::vector<char>& pic = w.picture;
  pic.assign(size_t(w.picture_w) * w.picture_h * 3 / 2, char(128));
  std::memset(pic.data(), uint8_t(data[3]), size_t(w.picture_w) * w.picture_h);
  callback(pic.data(), int(pic.size()), int(FOURCC_NV12), w.picture_w, w.picture_h);
  return 0;
}
void rkmpp_decoder_api_uninit(int) {}

void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  *width = 1920;
  *height = 1080;
  *fps = 60;
}
int kovavesk_hdmitx_display_push_image_with_dts(char* data, int, int width, int height, int, uint64_t stamp) {
  std::lock_guard<std::mutex> lock(w.mutex);
  w.shown.push_back({uint8_t(data[0]), stamp, systick_monotonic_us(), width, height});
  return 0;
}
int kovavesk_hdmitx_display_push_image_start_with_dts(char** out, int size, int width, int height, int,
                                                      uint64_t stamp) {
  std::lock_guard<std::mutex> lock(w.mutex);
  w.slot.assign(size_t(size), char(77));  // stale bytes that must not be shown
  *out = w.slot.data();
  w.reserved = true;
  w.shown.push_back({-1, stamp, systick_monotonic_us(), width, height});
  return 0;
}
void kovavesk_hdmitx_display_push_image_end(void) {
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.reserved && !w.shown.empty()) w.shown.back().unit = uint8_t(w.slot[0]);
  w.reserved = false;
}
void kovavesk_hdmitx_display_enable_wait_according_input(bool on) { w.pacing = on; }

_RecordCtrl* kovavesk_start_record_media_file(int width, int height, int fps, int channels, int rate) {
  std::lock_guard<std::mutex> lock(w.mutex);
  // As the service: one recording at a time, and none without a disk.
  if (w.recording || w.no_disk) return nullptr;
  const int args[5] = {width, height, fps, channels, rate};
  std::memcpy(w.record_args, args, sizeof args);
  w.recording = true;
  static int token;
  return reinterpret_cast<_RecordCtrl*>(&token);
}
void kovavesk_stop_record_media_file(void) {
  // Closing a file takes a while: long enough for a caller that polls the
  // recording state to look in between.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.recording) ++w.stops;
  w.recording = false;
}
int kovavesk_record_media_file_packet_video(const uint8_t*, uint32_t size) {
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.recording) ++w.recorded;
  return int(size);
}
void kovavesk_record_media_file_set_record_flv_or_mp4(bool flv) { w.flv = flv; }

// ---- tests ----
class DelayedPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    delayed_playback_init();
  }
  void TearDown() override {
    delayed_playback_uninit();
    delay_playback_set_seconds(10);
    delay_playback_set_display_recution_of_speed(1);
  }
  VirtualClock clock;
};

TEST_F(DelayedPlayback, StartsAfterTheDelayAndPacesAtTheProgrammeRate) {
  struct Case {
    float fps;
    int target;
    uint64_t period;
  } cases[] = {{60, 59, 16666}, {50, 49, 20000}, {30, 29, 33333}};
  for (const Case& c : cases) {
    reset();
    w.programme_fps = c.fps;
    delay_playback_set_seconds(1);
    delayed_playback_enabled(true);
    pushUnits(0, c.target - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(shown().empty()) << c.fps;
    pushUnits(c.target - 1, c.target);  // the queue now holds the delay
    ASSERT_TRUE(eventually([&] { return shown().size() >= 21; })) << c.fps;
    const auto s = shown();
    // The oldest queued unit is shown first; the queue never drains below the delay.
    EXPECT_EQ(s[0].unit, 0) << c.fps;
    for (size_t i = 1; i < 20; ++i) {
      EXPECT_EQ(s[i].unit, int(i));
      EXPECT_NEAR(double(s[i].us - s[i - 1].us), double(c.period), 2.0) << c.fps;
      EXPECT_EQ(s[i].stamp, 16666u * i);  // stamps at the output's rate
    }
    delayed_playback_enabled(false);
  }
  w.programme_fps = 60;
}

TEST_F(DelayedPlayback, SettersRefuseOutOfRangeAndChangesWhileEnabled) {
  EXPECT_EQ(delay_playback_set_seconds(0), 10);
  EXPECT_EQ(delay_playback_set_seconds(61), 10);
  EXPECT_EQ(delay_playback_set_seconds(60), 60);
  EXPECT_EQ(delay_playback_set_seconds(10), 10);
  delayed_playback_enabled(true);
  EXPECT_EQ(delay_playback_set_seconds(30), 10);
  EXPECT_EQ(delay_playback_get_seconds(), 10);
  EXPECT_EQ(delay_playback_set_display_recution_of_speed(4), 1);
  EXPECT_EQ(delay_playback_set_display_recution_of_speed(0), 1);
  EXPECT_EQ(delay_playback_set_display_recution_of_speed(3), 3);
  EXPECT_EQ(delay_playback_get_display_recution_of_speed(), 3);
}

TEST_F(DelayedPlayback, NothingHappensBeforeInit) {
  delayed_playback_uninit();
  delayed_playback_enabled(true);
  EXPECT_FALSE(delayed_playback_is_enabled());
  delayed_playback_start(true);
  EXPECT_FALSE(delayed_playback_is_starting());
  delayed_playback_init();
}

TEST_F(DelayedPlayback, FactorTwoShowsEverySecondPictureWithTheStampsOfAll) {
  delay_playback_set_seconds(1);
  delay_playback_set_display_recution_of_speed(2);
  delayed_playback_enabled(true);
  pushUnits(0, 59);
  ASSERT_TRUE(eventually([&] { return shown().size() >= 11; }));
  const auto s = shown();
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(s[i].unit, int(2 * i));
    EXPECT_EQ(s[i].stamp, 16666u * 2 * i);
  }
}

TEST_F(DelayedPlayback, RetunesTheEncoderWhileEnabledAndRestoresIt) {
  delayed_playback_enabled(true);
  EXPECT_TRUE(delayed_playback_is_enabled());
  EXPECT_EQ(w.kbps, 4096);
  EXPECT_EQ(w.gop, 10);
  EXPECT_EQ(w.idr, 1);
  EXPECT_FALSE(w.pacing);
  delayed_playback_enabled(true);  // again: nothing saved twice
  delayed_playback_start(true);
  delayed_playback_enabled(false);
  EXPECT_FALSE(delayed_playback_is_enabled());
  EXPECT_FALSE(delayed_playback_is_starting());
  EXPECT_EQ(w.kbps, 8000);
  EXPECT_EQ(w.gop, 30);
  EXPECT_FALSE(w.recording);
}

TEST_F(DelayedPlayback, RecordsOneDelayOfUnitsToFlvAndStopsItself) {
  delay_playback_set_seconds(1);
  delayed_playback_enabled(true);
  delayed_playback_start(true);
  EXPECT_TRUE(delayed_playback_is_starting());
  EXPECT_TRUE(w.flv);
  const int expected[5] = {1280, 720, 50, 2, 48000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.record_args[i], expected[i]);
  EXPECT_EQ(w.idr, 2);
  pushUnits(0, 59);
  ASSERT_TRUE(eventually([&] { return !shown().empty(); }));
  pushUnits(59, 59 + 70);
  ASSERT_TRUE(eventually([&] { return !delayed_playback_is_starting(); }));
  std::lock_guard<std::mutex> lock(w.mutex);
  EXPECT_EQ(w.recorded, 59);
  EXPECT_EQ(w.stops, 1);
}

// A start the recorder refuses is no recording: with no usable disk, or
// while another recording (the panel's) runs, which the delayed units would
// otherwise join and the count end. A later start that takes records.
TEST_F(DelayedPlayback, ARecordingTheRecorderRefusedIsNone) {
  for (const bool panel_records : {false, true}) {
    reset();
    w.no_disk = !panel_records;
    w.recording = panel_records;
    delay_playback_set_seconds(1);
    delayed_playback_enabled(true);
    delayed_playback_start(true);
    EXPECT_FALSE(delayed_playback_is_starting()) << panel_records;
    pushUnits(0, 59);
    ASSERT_TRUE(eventually([&] { return !shown().empty(); })) << panel_records;
    pushUnits(59, 59 + 70);
    // Past the 60th unit, where a recording of one delay would have ended.
    ASSERT_TRUE(eventually([&] { return shown().size() >= 61; })) << panel_records;
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      EXPECT_EQ(w.recorded, 0) << panel_records;
      EXPECT_EQ(w.stops, 0) << panel_records;
      EXPECT_EQ(w.recording, panel_records);
      w.no_disk = false;
    }
    if (!panel_records) {
      delayed_playback_start(true);
      EXPECT_TRUE(delayed_playback_is_starting());
      std::lock_guard<std::mutex> lock(w.mutex);
      EXPECT_TRUE(w.recording);
    }
    delayed_playback_enabled(false);
  }
}

TEST_F(DelayedPlayback, ASmallerProgrammeIsScaledToTheOutput) {
  w.picture_w = 1280;
  w.picture_h = 720;
  delay_playback_set_seconds(1);
  delayed_playback_enabled(true);
  pushUnits(0, 59);
  ASSERT_TRUE(eventually([&] { return shown().size() >= 4; }));
  delayed_playback_enabled(false);
  const auto s = shown();
  EXPECT_EQ(s[2].width, 1920);
  EXPECT_EQ(s[2].height, 1080);
  EXPECT_EQ(s[2].unit, 2);  // the picture itself, not the slot's stale bytes
  std::lock_guard<std::mutex> lock(w.mutex);
  // The last picture fills the slot to its bottom-right corner.
  EXPECT_EQ(uint8_t(w.slot[0]), uint8_t(s.back().unit));
  EXPECT_EQ(uint8_t(w.slot[1920 * 1080 - 1]), uint8_t(s.back().unit));
  EXPECT_NEAR(uint8_t(w.slot[1920 * 1080 * 3 / 2 - 1]), 128, 1);
  w.picture_w = 1920;
  w.picture_h = 1088;
}

TEST_F(DelayedPlayback, APictureTheBlitterRefusesIsCommittedBlack) {
  // 96 x 64 to 1920 x 1080 is a scale of 20, beyond what the blitter does.
  w.picture_w = 96;
  w.picture_h = 64;
  delay_playback_set_seconds(1);
  delayed_playback_enabled(true);
  pushUnits(0, 62);
  ASSERT_TRUE(eventually([&] { return shown().size() >= 3; }));
  delayed_playback_enabled(false);
  w.picture_w = 1920;
  w.picture_h = 1088;
  const auto s = shown();
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].unit, 0) << i;  // unit i's own luma would be i, a stale slot 77
    EXPECT_EQ(s[i].width, 1920);
    EXPECT_EQ(s[i].height, 1080);
  }
  std::lock_guard<std::mutex> lock(w.mutex);
  ASSERT_EQ(w.slot.size(), size_t(1920) * 1080 * 3 / 2);
  const auto luma_end = w.slot.begin() + 1920 * 1080;
  EXPECT_TRUE(std::all_of(w.slot.begin(), luma_end, [](char c) { return uint8_t(c) <= 16; }));
  EXPECT_TRUE(std::all_of(luma_end, w.slot.end(), [](char c) { return uint8_t(c) == 128; }));
}

TEST_F(DelayedPlayback, DisableRacingTheAutomaticRecordingStopAlwaysReturns) {
  delay_playback_set_seconds(1);
  for (int round = 0; round < 20; ++round) {
    delayed_playback_enabled(true);
    delayed_playback_start(true);
    pushUnits(0, 59 + 59 + round % 5);
    std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
    delayed_playback_enabled(false);
    EXPECT_FALSE(delayed_playback_is_enabled());
    EXPECT_FALSE(delayed_playback_is_starting());
  }
}
