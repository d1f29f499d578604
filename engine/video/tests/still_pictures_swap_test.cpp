// A picture's name given to a FIFO and back, as fast as renames go, while
// the picture is shown and read through the engine's exports from other
// threads, and a media file's name while the players' demuxer opens it.
// Alone on the machine: it bounds how long each call takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "castkit_api.h"
#include "core/tests/picture_fixture.h"
#include "demux.h"
#include "fourcc.h"
#include "unwritten_fifo.h"

// A connected 1920 x 1080 HDMI output that takes every frame pushed.
// Interposes the engine's own definitions.
void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  *width = 1920;
  *height = 1080;
  *fps = 60.0f;
}

int kovavesk_hdmitx_display_push_image(char*, int, int, int, int fourcc) {
  return uint32_t(fourcc) == FOURCC_NV12 ? 0 : -1;
}

namespace {

class PictureSwap : public testing::Test {
 protected:
  void TearDown() override { castkit_picture_display_stop(); }
  // A picture of one colour made by ffmpeg; empty when it could not be made.
  std::string picture(const char* name, const char* colour, const char* pix) {
    const std::string path = dir_.file(name);
    const bool made = run_tool("ffmpeg -hide_banner -y -f lavfi -i color=c=" + std::string(colour) +
                               ":s=320x240 -frames:v 1 -pix_fmt " + pix + " -f image2 " + path);
    return made ? path : std::string();
  }
  ScratchDir dir_;
};

// Puts what `source` names under `name` in one step (a hard link renamed
// over it), as a copy onto the USB disk that replaces the file would.
bool putUnder(const std::string& source, const std::string& name) {
  const std::string step = name + ".next";
  unlink(step.c_str());
  return link(source.c_str(), step.c_str()) == 0 && rename(step.c_str(), name.c_str()) == 0;
}

// Calls exports again and again, `pause` between two, until told to stop;
// the slowest call.
struct Caller {
  std::atomic<int> calls{0};
  std::atomic<int64_t> slowest_us{0};
  std::thread thread;
  template <typename Call>
  void start(const std::atomic<bool>& stop, std::chrono::milliseconds pause, Call call) {
    thread = std::thread([this, &stop, pause, call] {
      for (int n = 0; !stop.load(); ++n) {
        const auto began = std::chrono::steady_clock::now();
        call(n);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        slowest_us.store(std::max<int64_t>(slowest_us.load(), took.count()));
        ++calls;
        std::this_thread::sleep_for(pause);
      }
    });
  }
};

// Every kind of picture and a media file under a name that a FIFO takes and
// gives back hundreds of times, while one thread shows the pictures, reads
// them raw and opens the media file as the players do, and another stops the
// picture: the FIFO is never opened in a way that waits (it would hold the
// module and every caller behind it, and once renamed over, no writer could
// reach it), so every call returns within a second.
TEST_F(PictureSwap, ANameSwappedWithAFifoHoldsNoCall) {
  // Released by a writer only after two minutes, longer than the test runs,
  // so that a reader it holds ends the test with a time that fails it rather
  // than hangs it.
  UnwrittenFifo fifo(dir_.file("fifo"), std::chrono::minutes(2));
  ASSERT_TRUE(fifo.made());
  const std::vector<std::string> sources = {picture("green.bmp", "green", "bgr24"),
                                            picture("red.jpg", "red", "yuvj420p"), picture("blue.png", "blue", "rgb24"),
                                            dir_.file("clip.mp4")};
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=s=320x240:r=30 -t 1 -c:v libx264 " + sources[3]));
  for (const std::string& source : sources) ASSERT_FALSE(source.empty());
  std::vector<std::string> names = {dir_.file("shown.bmp"), dir_.file("shown.jpg"), dir_.file("shown.png"),
                                    dir_.file("shown.mp4")};
  constexpr size_t kMedia = 3;
  for (size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(putUnder(sources[i], names[i]));
  // The decoders' modules loaded first: their one-time load is no wait.
  std::vector<uint8_t> buffer(size_t(640) * 360 * 3);
  int w = 0, h = 0;
  for (size_t i = 0; i < kMedia; ++i)
    ASSERT_GT(castkit_get_picture_raw_data(&names[i][0], buffer.data(), int(buffer.size()), &w, &h, int(FOURCC_BGR3)),
              0);
  AVFormatContext* media = demux_open_file(names[kMedia].c_str());
  ASSERT_NE(media, nullptr);
  demux_close_file(&media);

  // Hundreds of renames of each name, and on until the reader has made
  // hundreds of calls, whatever the pace of the machine.
  constexpr int kSwapRounds = 300, kReads = 300;
  std::atomic<bool> stop{false};
  Caller reader, stopper;
  reader.start(stop, std::chrono::milliseconds(1), [&](int n) {
    const size_t kind = size_t(n) % names.size();
    std::string name = names[kind];
    const int op = n / int(names.size()) % 3;
    if (kind == kMedia) {
      AVFormatContext* opened = demux_open_file(name.c_str());
      demux_close_file(&opened);
    } else if (op == 0) {
      castkit_picture_display_start(&name[0]);
    } else {
      int rw = 0, rh = 0;
      castkit_get_picture_raw_data(&name[0], buffer.data(), int(buffer.size()), &rw, &rh,
                                   int(op == 1 ? FOURCC_BGR3 : FOURCC_NV12));
    }
  });
  stopper.start(stop, std::chrono::milliseconds(20), [](int) { castkit_picture_display_stop(); });
  int swaps = 0, rounds = 0;
  for (; rounds < kSwapRounds || reader.calls.load() < kReads; ++rounds) {
    const int round = rounds;
    for (size_t i = 0; i < names.size(); ++i) {
      // The FIFO in, then the picture back, a few microseconds apart: a
      // call that looks at the name and then opens it again finds the
      // other in between.
      swaps += putUnder(fifo.path(), names[i]);
      std::this_thread::sleep_for(std::chrono::microseconds(20 * (round % 3)));
      swaps += putUnder(sources[i], names[i]);
      std::this_thread::sleep_for(std::chrono::microseconds(20 * (round % 4)));
    }
  }
  stop = true;
  for (Caller* c : {&reader, &stopper}) c->thread.join();
  EXPECT_EQ(swaps, rounds * int(names.size()) * 2);
  const int64_t slowest = std::max(reader.slowest_us.load(), stopper.slowest_us.load());
  printf("%d rounds, %d renames: %d starts, raw reads and media opens, %d stops; slowest call %.3f s\n", rounds, swaps,
         reader.calls.load(), stopper.calls.load(), double(slowest) / 1e6);
  EXPECT_LT(slowest, 1000000) << "a call waited on the FIFO";
  // The names hold the files again: each picture shows and reads whole, the
  // media file opens.
  media = demux_open_file(names[kMedia].c_str());
  EXPECT_NE(media, nullptr);
  demux_close_file(&media);
  for (size_t i = 0; i < kMedia; ++i) {
    EXPECT_EQ(castkit_picture_display_start(&names[i][0]), 1) << names[i];
    EXPECT_GT(castkit_get_picture_raw_data(&names[i][0], buffer.data(), int(buffer.size()), &w, &h, int(FOURCC_BGR3)),
              0)
        << names[i];
  }
}

}  // namespace
