// Stop, pause and seek meeting the end of a short file, over and over: the
// record the demuxer frees at the end must never be touched afterwards. And
// a stop meeting the start of a file, before the demuxer has its record.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/picture_fixture.h"
#include "media_file_ctrl.h"
#include "media_output_double.h"

namespace {

std::vector<char> makeClip(const ScratchDir& dir, const std::string& name, double seconds) {
  const std::string clip = dir.file(name);
  EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=640x480:rate=10 -f lavfi -i sine -t " +
                       std::to_string(seconds) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac " + clip));
  std::vector<char> path(clip.begin(), clip.end());
  path.push_back('\0');
  return path;
}

}  // namespace

TEST(MediaPlayerRace, StopMeetsTheEndOfTheFile) {
  ScratchDir dir;
  std::vector<char> path = makeClip(dir, "tiny.mp4", 0.5);
  ASSERT_EQ(kovavesk_media_file_ctrl_init(), 0);
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(kovavesk_meida_file_ctrl_play_start(path.data()), 1) << i;
    // Around the moment the demuxer reaches the end (it runs a second ahead).
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * i));
    kovavesk_media_file_ctrl_pause_play(true);
    kovavesk_media_file_ctrl_set_pos_play(0);
    kovavesk_media_file_ctrl_get_play_pos();
    EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0) << i;
    EXPECT_FALSE(kovavesk_media_file_is_playing());
  }
  kovavesk_media_file_ctrl_uninit();
}

TEST(MediaPlayerRace, AStopDuringOrJustAfterTheStartIsKept) {
  ScratchDir dir;
  std::vector<char> path = makeClip(dir, "six.mp4", 6);  // 60 pictures
  ASSERT_EQ(kovavesk_media_file_ctrl_init(), 0);
  for (int i = 0; i < 8; ++i) {
    output_double().reset();
    int started = 0;
    std::thread starter([&] { started = kovavesk_meida_file_ctrl_play_start(path.data()); });
    for (int wait = 0; wait < 5000 && !kovavesk_media_file_is_playing(); ++wait)  // the start holds the controller
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // From within the start's 100 ms pause to just after it returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
    EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0) << i;
    starter.join();
    EXPECT_EQ(started, 1) << i;
    EXPECT_FALSE(kovavesk_media_file_is_playing());
    // A stop lost would have returned only once the whole file had played.
    EXPECT_LT(output_double().pictureCount(), 20u) << i;
  }
  kovavesk_media_file_ctrl_uninit();
}
