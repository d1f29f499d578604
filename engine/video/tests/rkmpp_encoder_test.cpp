// The encoder layer as the programme module drives it: zero-copy pushes in,
// the header and then one unit per frame out; ffprobe reads the streams.
#include "rkmpp_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "codec_test_support.h"
#include "command.h"
#include "fourcc.h"
#include "thread_wakeups.h"

// Drives the encoder through its exported calls on real encoding threads and checks the units that
// reach the callback. Most tests run one path: init returns an index, the encoder's thread
// delivers a header, pushes fill ring slots, and units gather in a collector shared by the whole
// process. Because init returns before that thread has its ring up, a test waits for the header or
// pushes with retries. Instances are known by index alone, so uninit and reuse of an index are
// tested as closely as the stream itself. Leak reports from libx265 are suppressed for the whole
// binary.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace {

// Pushes one frame, waiting for a free slot (the encoder drains the ring).
bool push_frame(int index, const std::vector<uint8_t>& picture, int w, int h) {
  // A negative start counts as a full ring and is tried again, which also covers a ring not yet
  // set up. A lasting refusal costs at least 20000 x 500 us = 10 s before false comes back.
  for (int tries = 0; tries < 20000; ++tries) {
    unsigned char* slot = nullptr;
    if (rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, &slot, int(picture.size()), w, h, FOURCC_NV12) >=
        0) {
      // The copy goes straight into the encoder's slot and has to be finished before the end call
      // commits the frame.
      memcpy(slot, picture.data(), picture.size());
      rkmpp_encoder_api_push_video_data_to_buf_fifo_end(index);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

class EncoderTest : public ::testing::Test {
 protected:
  // The collector outlives a test, so units left from the previous one would upset the counts and
  // the unit indices used below.
  void SetUp() override { UnitCollector::get().clear(); }
  // Both indices are released whatever the test did, including after a failed ASSERT, so the next
  // test can expect index 0 again. Some tests have already released theirs, or never took the
  // second.
  void TearDown() override {
    for (int i = 0; i < 2; ++i) rkmpp_encoder_api_uninit(i);
  }
};

struct GopCase {
  int gop;
  int frames;
  int request_at;  // an IDR asked for before this frame, -1 none
  // Frame numbers counted from 0; the header unit is not among them.
  std::vector<int> idr_frames;
};

class EncoderGop : public EncoderTest, public ::testing::WithParamInterface<GopCase> {};

TEST_P(EncoderGop, HeaderFirstThenOneUnitPerFrameWithIdrOnTheCountAndOnRequest) {
  const GopCase& c = GetParam();
  const int w = 320, h = 192;
  const int index =
      rkmpp_encoder_api_init(w, h, 30, FOURCC_NV12, RKMPP_CODING_AVC, 800, c.gop, 0, 0, UnitCollector::callback);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(UnitCollector::get().waitFor(1));
  for (int n = 0; n < c.frames; ++n) {
    // Asked for before the push, so the request falls on frame n itself.
    if (n == c.request_at) rkmpp_encoder_set_idr(index);
    ASSERT_TRUE(push_frame(index, moving_nv12(w, h, n), w, h));
    // One unit per frame, before the next frame is taken.
    ASSERT_TRUE(UnitCollector::get().waitFor(size_t(n) + 2)) << "frame " << n;
  }
  std::vector<Unit> units = UnitCollector::get().units();
  // An exact count: waiting proves that enough units came, this proves that no extra ones did.
  ASSERT_EQ(units.size(), size_t(c.frames) + 1);
  // H.264 types 7 and 8 are the sequence and picture parameter sets; the header holds these two
  // and no picture.
  EXPECT_EQ(nal_types(units[0].bytes.data(), units[0].bytes.size()), (std::vector<int>{7, 8}));
  EXPECT_EQ(units[0].codec, int(FOURCC_H264));
  EXPECT_EQ(units[0].width, w);
  EXPECT_EQ(units[0].height, h);
  std::vector<int> idr;
  for (int n = 0; n < c.frames; ++n) {
    // Unit 0 is the header, so frame n is unit n + 1.
    const auto& u = units[size_t(n) + 1].bytes;
    EXPECT_FALSE(has_nal(u, 6)) << "SEI in frame " << n;
    if (has_nal(u, 5)) {
      idr.push_back(n);
      EXPECT_TRUE(has_nal(u, 7) && has_nal(u, 8)) << "parameter sets ahead of IDR frame " << n;
    }
  }
  EXPECT_EQ(idr, c.idr_frames);
}

// 61 frames at a gop of 30 end exactly on the third IDR, frame 60. A gop of 0 or below gives the
// first frame and no more. In the last case the request adds frame 7, and 20 frames end before the
// count would bring another.
INSTANTIATE_TEST_SUITE_P(Cadence, EncoderGop,
                         ::testing::Values(GopCase{30, 61, -1, {0, 30, 60}}, GopCase{10, 25, -1, {0, 10, 20}},
                                           GopCase{0, 40, -1, {0}}, GopCase{-5, 12, -1, {0}},
                                           GopCase{30, 20, 7, {0, 7}}));

TEST_F(EncoderTest, HevcHeaderCarriesItsThreeParameterSets) {
  const int index =
      rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_HEVC, 500, 30, 0, 0, UnitCollector::callback);
  ASSERT_GE(index, 0);
  EXPECT_EQ(rkmpp_encoder_get_mh265(index), 1);
  // No wait for the header is needed here: the push retries until the ring is up, and the wait for
  // two units covers header and frame.
  ASSERT_TRUE(push_frame(index, moving_nv12(320, 192, 0), 320, 192));
  ASSERT_TRUE(UnitCollector::get().waitFor(2));
  std::vector<Unit> units = UnitCollector::get().units();
  // In HEVC, 32, 33 and 34 are the video, sequence and picture parameter sets.
  EXPECT_EQ(nal_types(units[0].bytes.data(), units[0].bytes.size(), true), (std::vector<int>{32, 33, 34}));
  EXPECT_EQ(units[1].codec, int(FOURCC_H264)) << "every H.26x unit is labelled H264";
  // 19 and 20 are the two HEVC IDR slice types; either will do for the first frame.
  EXPECT_TRUE(has_nal(units[1].bytes, 19, true) || has_nal(units[1].bytes, 20, true));
}

TEST_F(EncoderTest, RateAboveTheLimitRunsAtTheLimit) {
  const int index =
      rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 100000, 30, 0, 0, UnitCollector::callback);
  ASSERT_GE(index, 0);
  // Reported in the unit init takes: 100000 asked for, 80000 in force.
  EXPECT_EQ(rkmpp_encoder_get_bps(index), 80000);
}

TEST_F(EncoderTest, SlotOf1080pTakesAFrameButNotMoreThanItsCapacity) {
  const int index =
      rkmpp_encoder_api_init(1920, 1080, 60, FOURCC_NV12, RKMPP_CODING_AVC, 4096, 30, 0, 0, UnitCollector::callback);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(UnitCollector::get().waitFor(1));  // its ring is up
  const int capacity = int(rkmpp_encoder_frame_buffer_size(1920, 1080, 0));
  // The height is rounded up to a multiple of 16, 1080 to 1088, so a slot holds 3133440 bytes
  // while a 1080p NV12 frame needs 3110400.
  EXPECT_EQ(capacity, 1920 * 1088 * 3 / 2);
  unsigned char* slot = nullptr;
  // One byte over the capacity, then an empty frame. Neither refused start is followed by an end,
  // and a proper start must still get a slot afterwards.
  EXPECT_EQ(rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, &slot, capacity + 1, 1920, 1080, FOURCC_NV12),
            -1);
  EXPECT_EQ(rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, &slot, 0, 1920, 1080, FOURCC_NV12), -1);
  ASSERT_GE(rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, &slot, 3110400, 1920, 1080, FOURCC_NV12), 0);
  ASSERT_NE(slot, nullptr);
  std::vector<uint8_t> picture = moving_nv12(1920, 1080, 0);
  memcpy(slot, picture.data(), picture.size());
  rkmpp_encoder_api_push_video_data_to_buf_fifo_end(index);
  ASSERT_TRUE(UnitCollector::get().waitFor(2));
  EXPECT_TRUE(has_nal(UnitCollector::get().units()[1].bytes, 5));
}

TEST_F(EncoderTest, ThirdInitIsRefusedAndUninitRefusesPushesAndFreesTheIndex) {
  const int a =
      rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, UnitCollector::callback);
  const int b =
      rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, UnitCollector::callback);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, nullptr), -1);
  // Both instances report to the same collector, so two units are one header from each.
  ASSERT_TRUE(UnitCollector::get().waitFor(2));  // both rings are up
  rkmpp_encoder_api_uninit(a);
  unsigned char* slot = nullptr;
  // The size and format suit the instance, so the refusal comes from the uninit.
  EXPECT_EQ(rkmpp_encoder_api_push_video_data_to_buf_fifo_start(a, &slot, 320 * 192 * 3 / 2, 320, 192, FOURCC_NV12),
            -1);
  EXPECT_FALSE(rkmpp_encoder_api_encoder_is_working(a));
  EXPECT_TRUE(rkmpp_encoder_api_encoder_is_working(b));
  // Other dimensions than before, so the width read back shows that the index carries the new
  // settings.
  EXPECT_EQ(rkmpp_encoder_api_init(640, 360, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, UnitCollector::callback),
            a);
  EXPECT_EQ(rkmpp_encoder_get_width(a), 640);
}

// An instance whose thread failed after its ring was set up (the stand-in
// takes no rotated input) stays in use but takes no frame.
TEST_F(EncoderTest, InstanceWhoseThreadFailedRefusesPushes) {
  // The 1 asks for rotation. Init still returns a valid index, since the failure comes later, on
  // the thread.
  const int index =
      rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 1, 0, UnitCollector::callback);
  ASSERT_GE(index, 0);
  // The failure sends no unit to wait for, hence a fixed time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  unsigned char* slot = nullptr;
  EXPECT_EQ(rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, &slot, 320 * 192 * 3 / 2, 320, 192, FOURCC_NV12),
            -1);
  EXPECT_EQ(UnitCollector::get().count(), 0u);
  rkmpp_encoder_api_uninit(index);
  // Also shows that init accepts a null callback, so the refused third init above owes nothing to
  // its null.
  EXPECT_EQ(rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, nullptr), index);
}

// Uninit must not return while the encoder thread still works: a thread
// busy in its callback would otherwise run beside the next instance's thread
// on the same ring and buffers.
std::atomic<int> g_inside{0};
// The highest number of threads seen in the callback at once, kept over both instances of the
// test.
std::atomic<int> g_most_inside{0};
std::atomic<bool> g_slow{false};
int slow_callback(unsigned char*, int, int, int, int) {
  const int now = ++g_inside;
  int seen = g_most_inside;
  // A failed exchange reloads seen with the current maximum, so the loop ends once this thread's
  // count is stored or no longer larger.
  while (now > seen && !g_most_inside.compare_exchange_weak(seen, now)) {
  }
  if (g_slow) std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  --g_inside;
  return 1;
}

TEST_F(EncoderTest, UninitJoinsAThreadBusyLongerThanTheOldWaitBeforeTheRecordIsReused) {
  // Set before init, so that the header's callback is already a slow one.
  g_slow = true;
  const int index = rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, slow_callback);
  ASSERT_GE(index, 0);
  while (g_inside == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // inside with the header
  const auto start = std::chrono::steady_clock::now();
  rkmpp_encoder_api_uninit(index);
  EXPECT_EQ(g_inside, 0) << "the thread still runs after uninit";
  // The callback sleeps 1200 ms and uninit begins about a millisecond into it, so a joining uninit
  // takes nearly all of that; 800 leaves room for delays.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
  g_slow = false;
  const int again = rkmpp_encoder_api_init(320, 192, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, slow_callback);
  EXPECT_EQ(again, index);
  ASSERT_TRUE(push_frame(again, moving_nv12(320, 192, 0), 320, 192));
  // This callback does not feed the collector, so the header and the frame get a fixed time to
  // pass through.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  rkmpp_encoder_api_uninit(again);
  EXPECT_EQ(g_most_inside, 1) << "two encoder threads ran at once";
}

// With nothing pushed the encoder thread sleeps until a frame is committed
// (a poll of the ring every 100 us would wake thousands of times in the
// window), and a frame pushed then is encoded at once.
TEST_F(EncoderTest, IdleEncoderThreadWaitsForTheNextFrame) {
  const int w = 320, h = 192;
  const int index =
      rkmpp_encoder_api_init(w, h, 30, FOURCC_NV12, RKMPP_CODING_AVC, 500, 30, 0, 0, UnitCollector::callback);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(UnitCollector::get().waitFor(1));
  // Taken after the header, so that the thread's start-up switches stay out of the difference.
  const long before = voluntarySwitches("mpi_enc_test");
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window observed, not a wait for an event
  // A poll every 100 us could wake up to 3000 times in 300 ms, far above the 100 allowed.
  EXPECT_LT(voluntarySwitches("mpi_enc_test") - before, 100);
  ASSERT_TRUE(push_frame(index, moving_nv12(w, h, 0), w, h));
  EXPECT_TRUE(UnitCollector::get().waitFor(2));
}

// 10 s of a moving pattern: the stream's rate stays within 15% of the
// configured one; ffprobe finds the profile, level, size, frames and key
// frames.
TEST_F(EncoderTest, TenSecondsOfMovingPatternAsFfprobeReadsThem) {
  const int w = 640, h = 360, fps = 30, kbps = 1500, frames = 10 * fps;
  const int index =
      rkmpp_encoder_api_init(w, h, fps, FOURCC_NV12, RKMPP_CODING_AVC, kbps, 30, 0, 0, UnitCollector::callback);
  ASSERT_GE(index, 0);
  // Frames are not awaited one by one; the push paces the loop by waiting for a free slot.
  for (int n = 0; n < frames; ++n) ASSERT_TRUE(push_frame(index, moving_nv12(w, h, n), w, h)) << n;
  ASSERT_TRUE(UnitCollector::get().waitFor(size_t(frames) + 1));
  rkmpp_encoder_api_uninit(index);
  std::vector<uint8_t> stream;
  size_t unit_bytes = 0;
  std::vector<Unit> units = UnitCollector::get().units();
  for (size_t i = 0; i < units.size(); ++i) {
    stream.insert(stream.end(), units[i].bytes.begin(), units[i].bytes.end());
    // The header goes into the stream, which ffprobe needs for decoding, but not into the rate.
    if (i > 0) unit_bytes += units[i].bytes.size();
  }
  // Bytes to kilobits over 10 s. 15% of 1500 is 225, so 1275 to 1725 kbit/s passes.
  const double rate = double(unit_bytes) * 8 / 1000 / (double(frames) / fps);
  EXPECT_NEAR(rate, kbps, kbps * 0.15) << "kbit/s";
  const std::string path = save_temp("pattern.h264", stream);
  const std::string probe = command_output(
      "ffprobe -v error -select_streams v -count_frames -show_entries "
      "stream=profile,level,width,height,nb_read_frames -of default=nw=1 " +
      path);
  // The newline in each search text ends the value, so that 640 would not match 6400. Level 40 is
  // H.264 level 4.0.
  EXPECT_NE(probe.find("profile=High\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("level=40\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("width=640\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("height=360\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_read_frames=300\n"), std::string::npos) << probe;
  const std::string keys = command_output(
      "ffprobe -v error -select_streams v -show_entries frame=key_frame -of csv=p=0 " + path + " | grep -c '^1'");
  // 300 frames with a key frame at 0, 30 and so on up to 270 make 10.
  EXPECT_EQ(keys, "10\n") << "a key frame every 30 frames";
}

}  // namespace
