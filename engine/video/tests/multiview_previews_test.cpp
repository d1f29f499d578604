// The multiview frame callback on the virtual clock, fed directly: gates,
// split modes, where the windows are cut, snapshots and the ring readers.
#include "multiview_previews.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_root.h"
#include "fourcc.h"
#include "systick_clock.h"

namespace {

constexpr int kWholeBytes = 1920 * 1080 * 3, kWindowBytes = 744 * 420 * 3, kThumbBytes = 364 * 204 * 3;
// Flat colours come back a few steps off: the BT.601 round trip, and the
// blitter's chroma scaling, which does not keep flat chroma exactly. The
// colours compared differ by far more.
constexpr int kTolerance = 12;

struct Rgb8 {
  int r, g, b;
};

// An NV12 picture of flat regions: each rectangle (on a 1280x720 grid,
// scaled to the frame) its own colour, the rest `background`.
struct Region {
  int x, y, w, h;
  Rgb8 colour;
};

void yuvOf(Rgb8 c, uint8_t* y, uint8_t* u, uint8_t* v) {
  *y = uint8_t(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16);
  *u = uint8_t(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128);
  *v = uint8_t(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128);
}

std::vector<uint8_t> picture(int w, int h, Rgb8 background, const std::vector<Region>& regions = {}) {
  std::vector<uint8_t> f(size_t(w) * h * 3 / 2);
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      Rgb8 c = background;
      for (const Region& r : regions) {
        const int x = px * 1280 / w, y = py * 720 / h;
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) c = r.colour;
      }
      uint8_t Y, U, V;
      yuvOf(c, &Y, &U, &V);
      f[size_t(py) * w + px] = Y;
      if (!(px & 1) && !(py & 1)) {
        uint8_t* uv = f.data() + size_t(w) * h + size_t(py / 2) * w + px;
        uv[0] = U;
        uv[1] = V;
      }
    }
  }
  return f;
}

class Multiview : public ::testing::Test {
 protected:
  void SetUp() override {
    root.prepare(kPreviewJpegFile);  // the device's /tmp
    multiview_buffers_init();
    kovavesk_qt_display_set_mode_crop_pvw_image(2);
    kovavesk_dvp_video_enable_pvw_to_jpeg(false);
  }
  void TearDown() override {
    kovavesk_dvp_video_enable_pvw_to_jpeg(true);
    kovavesk_qt_display_set_mode_crop_pvw_image(0);
    multiview_buffers_uninit();
  }
  // One frame 100 ms after the previous one: always past the rate gate.
  void next(const std::vector<uint8_t>& frame, int w, int h) {
    clock.advanceMs(100);
    send(frame, w, h);
  }
  void send(const std::vector<uint8_t>& frame, int w, int h) {
    EXPECT_EQ(kovavesk_dvp_video_frame_callback(const_cast<uint8_t*>(frame.data()), int(frame.size()),
                                                _Zarkeno_Video_Format_Enum{FOURCC_NV12, uint32_t(w), uint32_t(h), 60}),
              -1);
  }
  // Whole-multiview frames waiting (popped to count them).
  int wholeFramesWaiting() {
    int n = 0;
    while (kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), nullptr, nullptr, nullptr) > 0) ++n;
    return n;
  }
  bool snapshotExists() { return root.exists(kPreviewJpegFile); }

  TempDeviceRoot root;
  VirtualClock clock;
  std::vector<char> out = std::vector<char>(kWholeBytes);
};

TEST_F(Multiview, ModeZeroStoresNothingAndWritesNoSnapshot) {
  kovavesk_qt_display_set_mode_crop_pvw_image(0);
  kovavesk_dvp_video_enable_pvw_to_jpeg(true);
  const auto f = picture(1280, 720, {10, 20, 30});
  for (int i = 0; i < 6; ++i) next(f, 1280, 720);
  EXPECT_EQ(wholeFramesWaiting(), 0);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_pst_image_to_qt(out.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(snapshotExists());
  EXPECT_EQ(kovavesk_qt_display_get_mode_crop_pvw_image(), 0);
}

TEST_F(Multiview, RateGateTakesOneFrameIn80Milliseconds) {
  const auto f = picture(1280, 720, {90, 90, 90});
  clock.setWallMs(5000);
  send(f, 1280, 720);  // the first frame is always past the gate
  ASSERT_EQ(wholeFramesWaiting(), 1);
  struct Step {
    int64_t move_ms;  // wall clock change before the frame
    bool taken;
  };
  const Step steps[] = {{10, false},    {69, false},  // 79 ms after the last taken one
                        {1, true},                    // 80
                        {40, false},    {40, true},   // 80 again, over two frames
                        {900, true},    {79, false}, {1, true},
                        {-2000, false},  // the clock set back: dropped, and the gate starts again from here
                        {79, false},    {1, true}};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    if (steps[i].move_ms >= 0)
      clock.advanceMs(uint64_t(steps[i].move_ms));
    else
      clock.stepWallBackMs(uint64_t(-steps[i].move_ms));
    send(f, 1280, 720);
    EXPECT_EQ(wholeFramesWaiting(), steps[i].taken ? 1 : 0) << "step " << i;
  }
}

TEST_F(Multiview, RateGateCountsAcrossASecondBoundary) {
  const auto f = picture(1280, 720, {90, 90, 90});
  // The virtual wall clock starts 400 ms into a second: this is x.950 s.
  clock.setWallMs(10550);
  send(f, 1280, 720);
  ASSERT_EQ(wholeFramesWaiting(), 1);
  clock.setWallMs(10629);
  ASSERT_EQ(systick_getTick_us() / 1000 % 1000, 29u);
  send(f, 1280, 720);
  EXPECT_EQ(wholeFramesWaiting(), 0) << "79 ms, though the second changed";
  clock.setWallMs(10630);
  send(f, 1280, 720);
  EXPECT_EQ(wholeFramesWaiting(), 1);
}

// The windows and thumbnails are cut where the multiview layout puts them.
TEST_F(Multiview, SplitModeCutsEachWindowFromItsPlace) {
  kovavesk_qt_display_set_mode_crop_pvw_image(1);
  const std::vector<Region> regions = {{0, 0, 640, 360, {200, 30, 30}},      {640, 0, 640, 360, {30, 200, 30}},
                                       {0, 360, 320, 180, {30, 30, 200}},    {320, 360, 320, 180, {200, 200, 30}},
                                       {640, 360, 320, 180, {200, 30, 200}}, {960, 360, 320, 180, {30, 200, 200}},
                                       {0, 540, 320, 180, {220, 120, 60}}};
  for (const int w : {1280, 1920}) {
    const int h = w * 9 / 16;
    next(picture(w, h, {0, 0, 0}, regions), w, h);
    auto centre = [&](int bytes_expected, int ww, int wh, int read_bytes, int got_w, int got_h, int fourcc, Rgb8 want,
                      const char* what) {
      EXPECT_EQ(read_bytes, bytes_expected) << what << " at " << w;
      EXPECT_EQ(got_w, ww) << what;
      EXPECT_EQ(got_h, wh) << what;
      EXPECT_EQ(uint32_t(fourcc), FOURCC_RGB3) << what;
      // Several points well inside the window.
      for (const auto& p : {std::pair<int, int>{ww / 2, wh / 2}, {ww / 5, wh / 5}, {ww * 4 / 5, wh * 4 / 5}}) {
        const uint8_t* px = reinterpret_cast<const uint8_t*>(out.data()) + (size_t(p.second) * ww + p.first) * 3;
        EXPECT_NEAR(px[0], want.r, kTolerance) << what << " at " << w;
        EXPECT_NEAR(px[1], want.g, kTolerance) << what << " at " << w;
        EXPECT_NEAR(px[2], want.b, kTolerance) << what << " at " << w;
      }
    };
    int gw = 0, gh = 0, fc = 0;
    int n = kovavesk_pop_buf_from_fifo_pst_image_to_qt(out.data(), &gw, &gh, &fc);
    centre(kWindowBytes, 744, 420, n, gw, gh, fc, regions[0].colour, "preset");
    n = kovavesk_pop_buf_from_fifo_pgm_image_to_qt(out.data(), &gw, &gh, &fc);
    centre(kWindowBytes, 744, 420, n, gw, gh, fc, regions[1].colour, "programme");
    for (int i = 0; i < kThumbnails; ++i) {
      n = kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(i, out.data(), &gw, &gh, &fc);
      centre(kThumbBytes, 364, 204, n, gw, gh, fc, regions[2 + i].colour, ("thumbnail " + std::to_string(i)).c_str());
    }
    EXPECT_EQ(wholeFramesWaiting(), 0) << "mode 1 leaves the whole ring alone";
  }
}

TEST_F(Multiview, WholeModeScalesA720pMultiviewUpTo1080p) {
  next(picture(1280, 720, {40, 160, 220}), 1280, 720);
  int w = 0, h = 0, fourcc = 0;
  ASSERT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), &w, &h, &fourcc), kWholeBytes);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(uint32_t(fourcc), FOURCC_RGB3);
  const uint8_t* last = reinterpret_cast<const uint8_t*>(out.data()) + kWholeBytes - 3;
  EXPECT_NEAR(last[0], 40, kTolerance);
  EXPECT_NEAR(last[2], 220, kTolerance);
}

TEST_F(Multiview, AFrameShorterThanItsFormatIsDropped) {
  auto f = picture(1280, 720, {1, 2, 3});
  f.resize(f.size() - 1);
  next(f, 1280, 720);
  EXPECT_EQ(wholeFramesWaiting(), 0);
}

// The snapshot is made on every third taken frame (2, 5, 8, ...) while the
// web server has taken the previous one away.
TEST_F(Multiview, SnapshotsOnTakenFramesTwoFiveEightOnlyWhileAbsent) {
  kovavesk_dvp_video_enable_pvw_to_jpeg(true);
  kovavesk_qt_display_set_mode_crop_pvw_image(3);  // another mode: the snapshot alone
  const auto f = picture(1280, 720, {120, 60, 200});
  std::vector<int> made;
  for (int frame = 1; frame <= 9; ++frame) {
    next(f, 1280, 720);
    clock.advanceMs(10);
    send(f, 1280, 720);  // 10 ms later: dropped by the gate, counts for nothing
    if (snapshotExists()) {
      made.push_back(frame);
      const std::string jpeg = root.readFile(kPreviewJpegFile);
      ASSERT_GT(jpeg.size(), 4u);
      EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
      EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);
      EXPECT_EQ(uint8_t(jpeg[jpeg.size() - 2]), 0xFF);
      EXPECT_EQ(uint8_t(jpeg.back()), 0xD9);
      std::remove((root.root() + kPreviewJpegFile).c_str());
    }
  }
  EXPECT_EQ(made, (std::vector<int>{2, 5, 8}));
  EXPECT_EQ(wholeFramesWaiting(), 0);

  // While the file is there nothing is written and the count stands still.
  root.writeFile(kPreviewJpegFile, "taken later");
  for (int i = 0; i < 4; ++i) next(f, 1280, 720);
  EXPECT_EQ(root.readFile(kPreviewJpegFile), "taken later");
  std::remove((root.root() + kPreviewJpegFile).c_str());
  next(f, 1280, 720);  // count 9
  EXPECT_FALSE(snapshotExists());
  next(f, 1280, 720);  // count 10: 10 mod 3 is 1
  EXPECT_TRUE(snapshotExists());
  // Nothing is left beside it.
  const std::string folder = root.root() + "/tmp";
  EXPECT_EQ(std::system(("test $(ls -A " + folder + " | wc -l) -eq 1").c_str()), 0);

  std::remove((root.root() + kPreviewJpegFile).c_str());
  kovavesk_dvp_video_enable_pvw_to_jpeg(false);
  EXPECT_FALSE(kovavesk_dvp_video_is_enable_pvw_to_jpeg());
  for (int i = 0; i < 6; ++i) next(f, 1280, 720);
  EXPECT_FALSE(snapshotExists()) << "switched off";
}

// A link at the snapshot's name, leading to nothing yet, is neither written
// through nor replaced: the snapshot is refused while it is there.
TEST_F(Multiview, ASnapshotNeverGoesThroughALinkAtItsName) {
  kovavesk_dvp_video_enable_pvw_to_jpeg(true);
  kovavesk_qt_display_set_mode_crop_pvw_image(3);
  const std::string target = root.root() + "/elsewhere.jpg", name = root.root() + kPreviewJpegFile;
  ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
  const auto f = picture(1280, 720, {120, 60, 200});
  for (int frame = 1; frame <= 6; ++frame) next(f, 1280, 720);
  struct stat st {};
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(lstat(target.c_str(), &st), 0) << "nothing made where the link leads";
  EXPECT_EQ(std::system(("test $(ls -A " + root.root() + "/tmp | wc -l) -eq 1").c_str()), 0) << "nothing left beside it";
  // Gone again: the next qualifying frame writes the snapshot.
  std::remove(name.c_str());
  for (int frame = 7; frame <= 9; ++frame) next(f, 1280, 720);
  EXPECT_TRUE(snapshotExists());
  std::remove(name.c_str());
  kovavesk_dvp_video_enable_pvw_to_jpeg(false);
}

TEST_F(Multiview, EmptyRingsGiveNothingAndLeaveTheOutputsAlone) {
  int w = -7, h = -7, fourcc = -7;
  char* data = nullptr;
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), &w, &h, &fourcc), 0);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_pst_image_to_qt(out.data(), &w, &h, &fourcc), 0);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_pgm_image_to_qt(out.data(), &w, &h, &fourcc), 0);
  for (int channel : {-1, 0, 4, 5, 1000})
    EXPECT_EQ(kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(channel, out.data(), &w, &h, &fourcc), 0)
        << channel;
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_start(&data, &w, &h, &fourcc), -1);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_pst_image_to_qt_start(&data, &w, &h, &fourcc), -1);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_pgm_image_to_qt_start(&data, &w, &h, &fourcc), -1);
  for (int channel : {-1, 2, 5})
    EXPECT_EQ(kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_start(channel, &data, &w, &h, &fourcc), -1);
  kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_end(9);
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -7);
  EXPECT_EQ(fourcc, -7);
  EXPECT_EQ(data, nullptr);

  // A thumbnail channel outside 0-4 never reads another ring.
  kovavesk_qt_display_set_mode_crop_pvw_image(1);
  next(picture(1280, 720, {0, 0, 0}), 1280, 720);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(5, out.data(), &w, &h, &fourcc), 0);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_start(-1, &data, &w, &h, &fourcc), -1);
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(4, out.data(), &w, &h, &fourcc), kThumbBytes);
}

TEST_F(Multiview, ZeroCopyFrameStaysUntouchedUntilItsEnd) {
  const Rgb8 colours[] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {250, 250, 10}, {10, 250, 250}, {128, 0, 128}};
  next(picture(1280, 720, colours[0]), 1280, 720);
  char* data = nullptr;
  int w = 0, h = 0, fourcc = 0;
  ASSERT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_start(&data, &w, &h, &fourcc), kWholeBytes);
  ASSERT_NE(data, nullptr);
  const std::vector<char> held(data, data + kWholeBytes);
  for (int i = 1; i < 6; ++i) next(picture(1280, 720, colours[i]), 1280, 720);  // more than the ring holds
  EXPECT_EQ(memcmp(held.data(), data, kWholeBytes), 0) << "the reserved slot was written";
  EXPECT_NEAR(uint8_t(data[0]), 250, kTolerance);
  kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_end();
  // The next read, copy or zero-copy, returns the following frame.
  ASSERT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), &w, &h, &fourcc), kWholeBytes);
  EXPECT_NEAR(uint8_t(out[1]), 250, kTolerance) << "frame 2 (green)";
  EXPECT_NEAR(uint8_t(out[0]), 10, kTolerance);
  ASSERT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_start(&data, &w, &h, &fourcc), kWholeBytes);
  EXPECT_NEAR(uint8_t(data[2]), 250, kTolerance) << "frame 3 (blue)";
  // A copy reader while the zero-copy read is open finds the ring busy and
  // leaves that read alone.
  EXPECT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), &w, &h, &fourcc), 0);
  EXPECT_NEAR(uint8_t(data[2]), 250, kTolerance);
  kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_end();
  ASSERT_EQ(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), &w, &h, &fourcc), kWholeBytes);
  EXPECT_NEAR(uint8_t(out[0]), 250, kTolerance) << "frame 4 (yellow)";
  EXPECT_NEAR(uint8_t(out[1]), 250, kTolerance);
}

TEST_F(Multiview, SwitchesReadBackWhatWasSet) {
  for (int mode : {0, 1, 2, 7, -3}) {
    kovavesk_qt_display_set_mode_crop_pvw_image(mode);
    EXPECT_EQ(kovavesk_qt_display_get_mode_crop_pvw_image(), mode);
  }
  kovavesk_dvp_video_enable_pvw_to_jpeg(true);
  EXPECT_TRUE(kovavesk_dvp_video_is_enable_pvw_to_jpeg());
}

}  // namespace
