// The media player on the real HDMI output: the display engine on the
// simulated card, paced by the file's frame rate. A stop (and the start
// that follows it) comes from the operator program's GUI thread, so it must
// return at once whatever the file's stamps make the display wait for.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/tests/picture_fixture.h"
#include "device_root.h"
#include "hdmitx_display.h"
#include "kms_port.h"
#include "kms_sim.h"
#include "media_file_ctrl.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A 640 x 480 clip of 30 frames a second with its sound; `stamps` are the
// bitstream filter options that set the video packets' stamps.
std::string makeClip(const ScratchDir& dir, const std::string& name, const std::string& stamps) {
  const std::string path = dir.file(name);
  const std::string cmd =
      "ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=640x480:rate=30 -f lavfi -i sine=sample_rate=48000 -t 8 "
      "-c:v libx264 -preset ultrafast -g 15 -bf 0 -pix_fmt yuv420p " +
      stamps + " -c:a pcm_s16le " + path;
  EXPECT_TRUE(run_tool(cmd)) << cmd;
  return path;
}

template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class MediaFileOnTheOutput : public testing::Test {
 protected:
  void SetUp() override {
    root_.writeFile("/dev/dri/card0", "");
    root_.prepare("/sys/class/drm/card0-HDMI-A-1/status");  // the output's link reset writes there
    kms_use_port(&sim_);
    ASSERT_EQ(kovavesk_hdmitx_display_init(), 0);
    ASSERT_TRUE(waitFor([] { return kovavesk_hdmitx_display_is_connected(); }, 30s));
    ASSERT_EQ(kovavesk_media_file_ctrl_init(), 0);
  }
  void TearDown() override {
    kovavesk_media_file_ctrl_uninit();
    kovavesk_hdmitx_display_uninit();
    kms_use_port(nullptr);
  }
  size_t framesShown() {
    size_t n = 0;
    for (const KmsEvent& e : sim_.events()) n += e.kind == KmsEvent::SetPlane;
    return n;
  }
  // Seconds a call took.
  template <class Call>
  static double timed(Call call) {
    const auto start = Clock::now();
    call();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  ScratchDir dir_;
  TempDeviceRoot root_;
  KmsSim sim_;
};

struct StampCase {
  const char* name;
  const char* stamps;
  int rounds;
};

TEST_F(MediaFileOnTheOutput, StopAndTheNextStartReturnAtOnceWhateverTheStamps) {
  // Every video stamp 0 restarts the display's pacing at every frame, and
  // each restart waits for the ring to fill (up to 1.5 s).
  const StampCase cases[] = {{"zero.mkv", "-bsf:v setts=ts=0", 3}, {"stamped.mkv", "", 1}};
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = makeClip(dir_, c.name, c.stamps);
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(round);
      const size_t before = framesShown();
      double start = 0;
      start = timed([&] { ASSERT_EQ(kovavesk_meida_file_ctrl_play_start(path.data()), 1); });
      // The start resets the ring and waits 100 ms twice for its producers.
      EXPECT_LT(start, 0.4);
      ASSERT_TRUE(waitFor([&] { return framesShown() > before; }, 20s)) << "the file is shown";
      std::this_thread::sleep_for(3s);  // playing
      const double stop = timed([] { EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0); });
      printf("%s round %d: start %.3f s, stop %.3f s\n", c.name, round, start, stop);
      EXPECT_LT(stop, 0.2);
    }
  }
}

}  // namespace
