// Picture starts and stops from two threads at once, through the engine's
// exports, as the UI process's worker threads may call them: the process
// lives, and the output and the reported size show the same one picture.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "castkit_api.h"
#include "core/tests/picture_fixture.h"
#include "fourcc.h"

// The HDMI output as the module sees it: connected at 1920 x 1080, the frames
// pushed kept one at a time. Interposes the engine's own definitions.
namespace {
constexpr int kOutW = 1920, kOutH = 1080;
std::mutex g_push_lock;
std::condition_variable g_pushed;
std::vector<uint8_t> g_last_push;
int g_push_count = 0;
}  // namespace

void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  *width = kOutW;
  *height = kOutH;
  *fps = 60.0f;
}

int kovavesk_hdmitx_display_push_image(char* data, int size, int, int, int fourcc) {
  if (uint32_t(fourcc) != FOURCC_NV12) return -1;
  std::lock_guard<std::mutex> lock(g_push_lock);
  g_last_push.assign(data, data + size);
  ++g_push_count;
  g_pushed.notify_all();
  return 0;
}

namespace {

struct Picture {
  const char* name;
  int width, height;
  const char* colour;
  const char* pix;  // as stored in the file
};
// Two sizes and two colours: which one a frame shows is told by its colour,
// and whether the reported size belongs to it by the size.
const Picture kRed{"red.jpg", 320, 240, "red", "yuvj420p"};
const Picture kBlue{"blue.png", 640, 360, "blue", "rgb24"};

// The picture a pushed frame shows, by the chroma at its top-left corner
// (both pictures cover it): red has the larger Cr, blue the larger Cb.
const Picture* shownIn(const std::vector<uint8_t>& frame) {
  if (frame.size() != size_t(kOutW) * kOutH * 3 / 2) return nullptr;
  const size_t uv = size_t(kOutW) * kOutH + size_t(8) * kOutW + 16;
  const int cb = frame[uv], cr = frame[uv + 1];
  if (cr > 200 && cb < 128) return &kRed;
  if (cb > 200 && cr < 128) return &kBlue;
  return nullptr;
}

// The next frame pushed after this call, or an empty one when none comes
// within `ms`.
std::vector<uint8_t> nextPush(int ms) {
  std::unique_lock<std::mutex> lock(g_push_lock);
  const int seen = g_push_count;
  if (!g_pushed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return g_push_count > seen; })) return {};
  return g_last_push;
}

class PictureRace : public testing::Test {
 protected:
  void SetUp() override {
    for (const Picture* p : {&kRed, &kBlue}) {
      paths_.push_back(dir_.file(p->name));
      ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i color=c=" + std::string(p->colour) +
                           ":s=" + std::to_string(p->width) + "x" + std::to_string(p->height) +
                           " -frames:v 1 -pix_fmt " + p->pix + " -f image2 " + paths_.back()));
    }
  }
  void TearDown() override { castkit_picture_display_stop(); }
  char* path(int i) { return &paths_[size_t(i)][0]; }

  // What the output shows and the size reported: the same picture, or
  // nothing and 0 x 0. Returns the picture shown.
  const Picture* expectOnePicture(int round) {
    int w = -1, h = -1;
    castkit_picture_get_width_height(&w, &h);
    if (w == 0 && h == 0) {
      // Beyond the push period: a thread left running would have pushed.
      EXPECT_TRUE(nextPush(650).empty()) << "round " << round << ": no size, yet a picture is pushed";
      return nullptr;
    }
    // A busy machine may hold the thread up past its period.
    const Picture* shown = shownIn(nextPush(3000));
    EXPECT_NE(shown, nullptr) << "round " << round << ": a size of " << w << "x" << h << ", but neither picture shown";
    if (shown) {
      EXPECT_EQ(w, shown->width) << "round " << round << ": " << shown->name << " shown";
      EXPECT_EQ(h, shown->height) << "round " << round << ": " << shown->name << " shown";
    }
    return shown;
  }

  ScratchDir dir_;
  std::vector<std::string> paths_;
};

constexpr int kRounds = 15;

TEST_F(PictureRace, TwoStartsAtOnceShowOneOfTheTwoWithItsSize) {
  int started = 0, red = 0, blue = 0;
  for (int round = 0; round < kRounds; ++round) {
    int a = 0, b = 0;
    // The second start begins while the first decodes, its offset varied by round.
    std::thread first([&] { a = castkit_picture_display_start(path(round % 2)); });
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 4)));
    std::thread second([&] { b = castkit_picture_display_start(path(1 - round % 2)); });
    first.join();
    second.join();
    EXPECT_EQ(a, 1) << "round " << round;
    EXPECT_EQ(b, 1) << "round " << round;
    const Picture* shown = expectOnePicture(round);
    EXPECT_NE(shown, nullptr) << "round " << round << ": a picture is shown";
    started += a + b;
    red += shown == &kRed;
    blue += shown == &kBlue;
  }
  printf("%d rounds of two starts at once: %d starts, red shown %d times, blue %d\n", kRounds, started, red, blue);
}

TEST_F(PictureRace, AStopBesideAStartLeavesOnePictureOrNone) {
  int shown_count = 0;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(castkit_picture_display_start(path(1 - round % 2)), 1);
    // Which of the two calls sets off first alternates by round.
    auto start = [&] { castkit_picture_display_start(path(round % 2)); };
    auto stop = [] { castkit_picture_display_stop(); };
    std::thread first = round % 2 ? std::thread(stop) : std::thread(start);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 4)));
    std::thread second = round % 2 ? std::thread(start) : std::thread(stop);
    first.join();
    second.join();
    shown_count += expectOnePicture(round) != nullptr;
  }
  printf("%d rounds of a stop beside a start: a picture left shown in %d\n", kRounds, shown_count);
}

}  // namespace
