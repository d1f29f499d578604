// Stop, pause and seek meeting the end of a short file, over and over: the
// record the demuxer frees at the end must never be touched afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/picture_fixture.h"
#include "media_file_ctrl.h"
#include "media_output_double.h"

TEST(MediaPlayerRace, StopMeetsTheEndOfTheFile) {
  ScratchDir dir;
  const std::string clip = dir.file("tiny.mp4");
  ASSERT_TRUE(
      run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=640x480:rate=10 -f lavfi -i sine -t 0.5 "
               "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac " +
               clip));
  std::vector<char> path(clip.begin(), clip.end());
  path.push_back('\0');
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
