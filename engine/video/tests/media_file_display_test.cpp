// The media player on the real HDMI output: the display engine on the
// simulated card, paced by the file's frame rate. A stop (and the start
// that follows it) comes from the operator program's GUI thread, so it must
// return at once whatever the file's stamps make the display wait for, and
// whatever the moment it comes: the operator's worker threads may stop a
// file while another one is still starting it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "castkit_api.h"
#include "core/tests/picture_fixture.h"
#include "device_root.h"
#include "hdmitx_display.h"
#include "kms_port.h"
#include "kms_sim.h"
#include "media_file_ctrl.h"
#include "two_starts.h"
#include "unwritten_fifo.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A 640 x 480 clip of 30 frames a second with its sound; `stamps` are the
// bitstream filter options that set the video packets' stamps; `picture` an
// ffmpeg source of that size and rate.
std::string makeClip(const ScratchDir& dir, const std::string& name, const std::string& stamps, int seconds = 8,
                     const std::string& picture = "testsrc2=size=640x480:rate=30") {
  const std::string path = dir.file(name);
  const std::string cmd = "ffmpeg -hide_banner -y -f lavfi -i " + picture + " -f lavfi -i sine=sample_rate=48000 -t " +
                          std::to_string(seconds) + " -c:v libx264 -preset ultrafast -g 15 -bf 0 -pix_fmt yuv420p " +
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
  // The colour in the middle of the screen, as R, G, B; black when nothing is shown.
  uint32_t middleColour() {
    KmsScreen screen;
    if (!sim_.screen(&screen) || screen.width == 0) return 0;
    const uint8_t* p = &screen.rgb[(size_t(screen.height / 2) * screen.width + screen.width / 2) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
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

// Each component within 40 of the other colour's.
bool near(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0})
    if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 40) return false;
  return true;
}

struct StopMoment {
  const char* name;
  bool while_starting;  // from another thread while the start still runs
  int after_ms;         // after the start began (while starting) or returned; -1: once the file shows
  bool short_clip;      // 2 s, else 20 s
};

TEST_F(MediaFileOnTheOutput, AStopAtAnyMomentEndsTheFileAtOnce) {
  // A stop that comes before the player has read the file is kept for it.
  const StopMoment moments[] = {
      {"while the start runs", true, 50, false},
      {"as the start returns", false, 0, false},
      {"50 ms after the start", false, 50, false},
      {"once the file shows", false, -1, false},
      {"near the end (the demuxer, a second ahead, at its end)", false, 1000, true},
  };
  const std::string clip = makeClip(dir_, "long.mkv", "", 20), short_clip = makeClip(dir_, "short.mkv", "", 2);
  for (const StopMoment& m : moments) {
    SCOPED_TRACE(m.name);
    std::string path = m.short_clip ? short_clip : clip;
    const size_t before = framesShown();
    int started = 0;
    std::thread starter;
    if (m.while_starting) {
      starter = std::thread([&] { started = kovavesk_meida_file_ctrl_play_start(path.data()); });
      if (!waitFor([] { return kovavesk_media_file_is_playing(); }, 5s)) {  // the start holds the controller
        starter.join();
        FAIL() << "the start is under way";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(m.after_ms));
    } else {
      started = kovavesk_meida_file_ctrl_play_start(path.data());
      if (m.after_ms >= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m.after_ms));
      else
        ASSERT_TRUE(waitFor([&] { return framesShown() > before; }, 20s)) << "the file is shown";
    }
    const double stop = timed([] { EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0); });
    if (starter.joinable()) starter.join();
    EXPECT_EQ(started, 1);
    printf("stop %s: %.3f s\n", m.name, stop);
    EXPECT_LT(stop, 1.0);
    EXPECT_FALSE(kovavesk_media_file_is_playing());
    // Nothing plays on: the position stays 0 and no further frame is shown.
    const size_t shown = framesShown();
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(kovavesk_media_file_ctrl_get_play_pos(), 0);
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(framesShown(), shown);
  }
}

TEST_F(MediaFileOnTheOutput, TheSecondOfTwoQuickStartsIsShown) {
  // As the operator's worker threads do for two files touched one after the
  // other: one starts the first file while the next stops it and starts the second.
  constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff;
  std::string red = makeClip(dir_, "red.mkv", "", 20, "color=c=red:size=640x480:rate=30");
  std::string blue = makeClip(dir_, "blue.mkv", "", 20, "color=c=blue:size=640x480:rate=30");
  int first = 0, second = 0;
  std::thread starter([&] { first = kovavesk_meida_file_ctrl_play_start(red.data()); });
  if (!waitFor([] { return kovavesk_media_file_is_playing(); }, 5s)) {
    starter.join();
    FAIL() << "the first start is under way";
  }
  std::this_thread::sleep_for(50ms);
  const auto touched = Clock::now();
  const double stop = timed([] { EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0); });
  second = kovavesk_meida_file_ctrl_play_start(blue.data());
  const size_t before = framesShown();
  starter.join();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // The display shows a file once its ring holds about 1.4 s of it.
  ASSERT_TRUE(waitFor([&] { return framesShown() > before; }, 5s));
  const double shown = std::chrono::duration<double>(Clock::now() - touched).count();
  printf("stop between two starts: %.3f s, a frame shown %.3f s after the stop began\n", stop, shown);
  EXPECT_LT(shown, 4.0);
  EXPECT_TRUE(waitFor([&] { return near(middleColour(), kBlue); }, 5s)) << std::hex << middleColour();
  // And stays: the first file does not come back.
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(near(middleColour(), kRed));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0);
}

// Through the engine's exports, as the operator's worker threads may call
// them: two starts from two threads, the second 20 to 30 ms after the first,
// no stop between them. One is taken and the other refused, and the output
// shows the file of the one taken, round after round.
TEST_F(MediaFileOnTheOutput, OfTwoStartsAtOnceTheFileOfTheOneTakenIsShown) {
  constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff;
  const std::string red = makeClip(dir_, "red.mkv", "", 6, "color=c=red:size=640x480:rate=30");
  const std::string blue = makeClip(dir_, "blue.mkv", "", 6, "color=c=blue:size=640x480:rate=30");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::string first = round % 2 ? blue : red, second = round % 2 ? red : blue;
    const auto [taken_first, taken_second] = startTwoMediaFilesAtOnce(first.data(), second.data(), round);
    ASSERT_EQ((taken_first == 1) + (taken_second == 1), 1) << taken_first << " " << taken_second;
    const bool red_taken = (taken_first == 1) == (round % 2 == 0);
    const uint32_t want = red_taken ? kRed : kBlue;
    EXPECT_TRUE(waitFor([&] { return near(middleColour(), want); }, 10s)) << std::hex << middleColour();
    castkit_stop_play_media_file();
  }
}

// A FIFO nobody writes, as a USB disk with a Linux file system can hold under
// a media file's name: a start on it through the export is refused at once,
// a stop after it has nothing to wait for, and the next file shows.
TEST_F(MediaFileOnTheOutput, AStartOnAFifoIsRefusedAtOnceAndTheNextFileShows) {
  constexpr uint32_t kBlue = 0x0000ff;
  std::string blue = makeClip(dir_, "blue.mkv", "", 4, "color=c=blue:size=640x480:rate=30");
  UnwrittenFifo fifo(dir_.file("fifo.mp4"));
  ASSERT_TRUE(fifo.made());
  std::string path = fifo.path();
  int refused = 0;
  const double start = timed([&] { refused = castkit_start_play_media_file(path.data()); });
  std::this_thread::sleep_for(300ms);  // a decode thread started on it would be in its open by now
  const double stop = timed([] { castkit_stop_play_media_file(); });
  printf("a start on a FIFO: %.3f s, the stop after it: %.3f s\n", start, stop);
  EXPECT_LT(refused, 0);
  EXPECT_LT(start, 1.0);
  EXPECT_LT(stop, 1.0);
  EXPECT_EQ(fifo.releases(), 0) << "nothing waited in an open of the FIFO";
  ASSERT_EQ(castkit_start_play_media_file(blue.data()), 1);
  EXPECT_TRUE(waitFor([&] { return near(middleColour(), kBlue); }, 10s)) << std::hex << middleColour();
  castkit_stop_play_media_file();
}

}  // namespace
