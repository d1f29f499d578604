// Stop, pause and seek meeting the end of a short file, over and over: the
// record the demuxer frees at the end must never be touched afterwards. A
// stop meeting the start of a file, before the demuxer has its record. And
// two starts through the engine's export at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "castkit_api.h"
#include "core/tests/picture_fixture.h"
#include "media_file_ctrl.h"
#include "media_output_double.h"
#include "two_starts.h"

namespace {

std::vector<char> makeClip(const ScratchDir& dir, const std::string& name, double seconds,
                           const std::string& picture = "testsrc2=size=640x480:rate=10") {
  const std::string clip = dir.file(name);
  EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i " + picture + " -f lavfi -i sine -t " +
                       std::to_string(seconds) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac " + clip));
  std::vector<char> path(clip.begin(), clip.end());
  path.push_back('\0');
  return path;
}

template <class Pred>
bool waitFor(Pred pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The colour in the middle of a shown 1920 x 1080 NV12 picture, by its
// chroma: 'r' red, 'b' blue, '?' anything else.
char colourOf(const ShownPicture& p) {
  const size_t uv = size_t(1920) * 1080 + size_t(1080 / 4) * 1920 + 1920 / 2;
  if (p.width != 1920 || p.height != 1080 || p.nv12.size() <= uv + 1) return '?';
  const int u = p.nv12[uv], v = p.nv12[uv + 1];
  return v > 200 && u < 128 ? 'r' : u > 200 && v < 128 ? 'b' : '?';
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

// Two starts from two threads, the second 20 to 30 ms after the first, no
// stop between them: one is taken and the other refused, and what is shown
// is the file of the one taken, never the other's, round after round. The
// callers' buffers are theirs again once the starts return.
TEST(MediaPlayerRace, OfTwoStartsAtOnceTheFileOfTheOneTakenIsShown) {
  ScratchDir dir;
  const std::vector<char> red = makeClip(dir, "red.mp4", 4, "color=c=red:size=640x480:rate=10");
  const std::vector<char> blue = makeClip(dir, "blue.mp4", 4, "color=c=blue:size=640x480:rate=10");
  ASSERT_EQ(kovavesk_media_file_ctrl_init(), 0);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    output_double().reset();
    std::vector<char> first = round % 2 ? blue : red, second = round % 2 ? red : blue;
    const auto [taken_first, taken_second] = startTwoMediaFilesAtOnce(first.data(), second.data(), round);
    ASSERT_EQ((taken_first == 1) + (taken_second == 1), 1) << taken_first << " " << taken_second;
    EXPECT_LT(std::min(taken_first, taken_second), 0);
    const char want = (taken_first == 1) == (round % 2 == 0) ? 'r' : 'b';
    std::fill(first.begin(), first.end() - 1, 'x');
    std::fill(second.begin(), second.end() - 1, 'x');
    ASSERT_TRUE(waitFor([] { return output_double().pictureCount() >= 5; }, 20000));
    std::string seen;
    {
      std::lock_guard<std::mutex> l(output_double().lock);
      for (const ShownPicture& p : output_double().pictures) seen += colourOf(p);
    }
    EXPECT_EQ(seen, std::string(seen.size(), want));
    castkit_stop_play_media_file();
  }
  kovavesk_media_file_ctrl_uninit();
}
