// The encoder monitor on the stepped clock: it creates the encoder at start,
// follows the output format and the stored parameters within a pass, and
// takes its encoder with it when it stops.
#include "h26x_encoder_ctrl.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "codec_test_support.h"
#include "core/tests/stepped_clock.h"

// The programme's output format, as the output-format monitor would give it.
std::atomic<int> g_out_width{0}, g_out_height{0};
// Stands in for the output-format monitor. A width of 0 means no format yet, and the rate is then
// 0 too; the stored size stays in force in that case. Null pointers are skipped.
void kovavesk_get_output_format(int* width, int* height, float* fps) {
  if (width) *width = g_out_width;
  if (height) *height = g_out_height;
  if (fps) *fps = g_out_width ? 60.0f : 0.0f;
}

namespace {

// Counts this process's threads by the name the kernel keeps in each task's comm file. A thread
// that ends between the listing and the read leaves the name empty and is not counted.
int encoder_threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      std::getline(comm, name);
      n += name == "mpi_enc_test";
    }
    closedir(d);
  }
  return n;
}

// Stream headers seen: one per created encoder.
size_t headers() {
  size_t n = 0;
  // In H.264, type 7 is a sequence parameter set, and 5 and 1 are picture slices. Leaving out
  // units with slices keeps a parameter set sent along with a key frame from counting as another
  // encoder.
  for (const Unit& u : UnitCollector::get().units())
    if (has_nal(u.bytes, 7) && !has_nal(u.bytes, 5) && !has_nal(u.bytes, 1)) ++n;
  return n;
}

class EncoderMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    UnitCollector::get().clear();
    // The stored parameters outlive a test, so each one starts again from 4096 kbit/s, 1920 x
    // 1080, 60 fps and a GOP of 30.
    kovavesk_set_h26x_encoder_params(0, 4096, 1920, 1080, 60, 30, 0, 0);
    g_out_width = 0;
    g_out_height = 0;
    clock_ = std::make_unique<SteppedClock>();
    // The encoder's own thread stays off the stepped clock, so the one sleeper start() waits for
    // is the monitor.
    clock_->sleepInRealTime("mpi_enc_test");
  }
  // Also runs after a test that has already stopped the monitor; the second stop just returns 0.
  void TearDown() override { stop(); }

  void start() {
    ASSERT_EQ(kovavesk_h26x_encoder_init(UnitCollector::callback), 1);
    ASSERT_TRUE(clock_->waitForSleepers(1));  // the first pass is done
  }
  // Stopping joins the monitor: the clock goes first, so the monitor's
  // sleeps run on the real clock and it sees the stop within a step.
  int stop() {
    clock_.reset();
    return kovavesk_h26x_encoder_uninit();
  }
  // One monitor period: 4000 ms is too short for a change to be seen, 5000 ms is enough.
  void onePass() { clock_->advanceMs(5000); }

  std::unique_ptr<SteppedClock> clock_;
};

TEST_F(EncoderMonitor, StartsTheEncoderAtTheStoredValues) {
  start();
  EXPECT_EQ(kovavesk_h26x_encoder_get_width(), 1920);
  EXPECT_EQ(kovavesk_h26x_encoder_get_height(), 1080);
  EXPECT_EQ(kovavesk_h26x_encoder_get_fps(), 60);
  EXPECT_EQ(kovavesk_h26x_encoder_get_bps(), 4096);
  EXPECT_EQ(kovavesk_h26x_encoder_get_gop(), 30);
  EXPECT_EQ(kovavesk_h26x_encoder_get_rotation(), 0);
  EXPECT_EQ(kovavesk_h26x_encoder_get_mh265(), 0);
  ASSERT_TRUE(UnitCollector::get().waitFor(1));
  EXPECT_EQ(UnitCollector::get().units()[0].width, 1920);
}

TEST_F(EncoderMonitor, StartsAtTheOutputSizeWhenItDiffers) {
  g_out_width = 1280;
  g_out_height = 720;
  start();
  EXPECT_EQ(kovavesk_h26x_encoder_get_width(), 1280);
  EXPECT_EQ(kovavesk_h26x_encoder_get_height(), 720);
  int w = 0, h = 0;
  // The output size also replaces the stored one, not just the running encoder's.
  kovavesk_get_h26x_encoder_params(nullptr, nullptr, &w, &h, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
}

TEST_F(EncoderMonitor, OutputFormatChangeRecreatesTheEncoderWithinAPassAtTheSameRate) {
  start();
  g_out_width = 1280;
  g_out_height = 720;
  clock_->advanceMs(4000);
  EXPECT_EQ(kovavesk_h26x_encoder_get_width(), 1920) << "not before the pass";
  clock_->advanceMs(1000);
  EXPECT_EQ(kovavesk_h26x_encoder_get_width(), 1280);
  EXPECT_EQ(kovavesk_h26x_encoder_get_height(), 720);
  EXPECT_EQ(kovavesk_h26x_encoder_get_fps(), 60);
  ASSERT_TRUE(UnitCollector::get().waitFor(2));
  const Unit last = UnitCollector::get().units().back();
  EXPECT_EQ(last.width, 1280);
  EXPECT_EQ(last.height, 720);
}

TEST_F(EncoderMonitor, RateAboveTheLimitRecreatesOnceAndStays) {
  start();
  ASSERT_TRUE(UnitCollector::get().waitFor(1));
  kovavesk_set_h26x_encoder_params(7, 100000, 1920, 1080, 60, 30, 0, 9);
  // Starting from -1 shows that the zeros read back were really written: the 7 and the 9 passed
  // above are not kept.
  int kbps = 0, channel = -1, last = -1;
  kovavesk_get_h26x_encoder_params(&channel, &kbps, nullptr, nullptr, nullptr, nullptr, nullptr, &last);
  EXPECT_EQ(kbps, 100000) << "stored at once";
  EXPECT_EQ(channel, 0);
  EXPECT_EQ(last, 0);
  onePass();
  EXPECT_EQ(kovavesk_h26x_encoder_get_bps(), 80000);
  ASSERT_TRUE(UnitCollector::get().waitFor(2));
  // The stored 100000 still differs from the running 80000. Comparing the two directly would
  // recreate the encoder on each of these passes and raise the header count above 2.
  onePass();
  onePass();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(headers(), 2u) << "created at start and once for the new rate";
}

TEST_F(EncoderMonitor, StoppingTheMonitorStopsTheEncoder) {
  start();
  ASSERT_TRUE(UnitCollector::get().waitFor(1));
  EXPECT_GE(encoder_threads(), 1);
  EXPECT_EQ(stop(), 1);
  EXPECT_EQ(encoder_threads(), 0);
  EXPECT_EQ(kovavesk_h26x_encoder_get_width(), 0);
  // A non-null start value proves that the refused push clears the pointer.
  unsigned char* slot = reinterpret_cast<unsigned char*>(1);
  EXPECT_EQ(kovavesk_h26x_encoder_push_start(&slot, 100, 1920, 1080, 0), 0);
  EXPECT_EQ(slot, nullptr);
  kovavesk_h26x_encoder_set_idr();  // lost, harmlessly
  EXPECT_EQ(stop(), 0) << "not running";
}

}  // namespace
