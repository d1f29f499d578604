#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "display_fixture.h"
#include "systick.h"
#include "systick_clock.h"

namespace {

int push(SimDisplay& s, std::vector<char>& pic, int w, int h, uint64_t dts = 0) {
  return drmdisplay_drm_buf_fifo_push_with_dts(&s.d, pic.data(), int(pic.size()), w, h, int(FOURCC_NV12), dts);
}

}  // namespace

TEST(DrmDisplay, RingHolds119FramesUntilAPop) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  auto pic = grey_nv12(64, 32, 50);
  for (int i = 0; i < 119; ++i) ASSERT_EQ(push(s, pic, 64, 32), i);
  EXPECT_EQ(push(s, pic, 64, 32), -1);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 119);
  ASSERT_EQ(drmdisplay_drm_buf_fifo_pop_start(&s.d), 0);
  EXPECT_EQ(push(s, pic, 64, 32), -1);  // the popped slot is still on its way to the screen
  drmdisplay_drm_buf_fifo_pop_end(&s.d);
  EXPECT_EQ(push(s, pic, 64, 32), 119);
  EXPECT_EQ(push(s, pic, 64, 32), -1);
}

TEST(DrmDisplay, CountsGoPast32Bits) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  // 2^31 is no multiple of 120: 32-bit counts would jump slots and overflow here.
  const int64_t start = (int64_t(1) << 31) - 2;
  s.d.write_count = start;
  s.d.read_count = start;
  auto pic = grey_nv12(64, 32, 50);
  for (int i = 0; i < 4; ++i) {
    const int slot = push(s, pic, 64, 32);
    ASSERT_EQ(slot, int((start + i) % 120));
    ASSERT_EQ(drmdisplay_drm_buf_fifo_pop_start(&s.d), slot);
    drmdisplay_drm_buf_fifo_pop_end(&s.d);
  }
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 0);
}

TEST(DrmDisplay, OpenReservationBlocksPushesAndAStrayEndDoesNothing) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  auto pic = grey_nv12(64, 32, 50);
  drmdisplay_drm_buf_fifo_push_end(&s.d);  // nothing reserved
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 0);
  char* out = nullptr;
  ASSERT_EQ(
      drmdisplay_drm_buf_fifo_push_start_with_dts(&s.d, &out, 1920 * 1080 * 3 / 2, 1920, 1080, int(FOURCC_NV12), 7), 0);
  ASSERT_EQ(out, reinterpret_cast<char*>(s.d.ring[0].map));
  out[1920 * 1080 * 3 / 2 - 1] = 1;  // the whole picture is writable
  EXPECT_EQ(push(s, pic, 64, 32), -1);
  char* again = nullptr;
  EXPECT_EQ(drmdisplay_drm_buf_fifo_push_start(&s.d, &again, 100, 8, 8, int(FOURCC_NV12)), -1);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 0);
  drmdisplay_drm_buf_fifo_push_end(&s.d);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 1);
  EXPECT_EQ(s.d.ring[0].dts, 7u);
  drmdisplay_drm_buf_fifo_push_end(&s.d);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 1);
}

TEST(DrmDisplay, RefusesPicturesThatWouldOverrunASlot) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  std::vector<char> big(size_t(2048) * 1200 * 2, 0);
  struct Case {
    int size, w, h;
    uint32_t fourcc;
  } cases[] = {
      {1921 * 1080 * 3 / 2, 1921, 1080, FOURCC_NV12},  // wider than a slot
      {1920 * 1081 * 3 / 2, 1920, 1081, FOURCC_NV12},  // taller than a slot
      {int(big.size()), 1920, 1080, FOURCC_NV12},      // more bytes than a slot holds
      {1920 * 1080 * 2, 1920, 1080, FOURCC_YUYV},      // a 1080p packed picture is 4 MB
      {100, 64, 32, FOURCC_NV12},                      // fewer bytes than the picture
      {0, 64, 32, FOURCC_NV12},
      {100, 0, 32, FOURCC_NV12},
      {100, 64, 32, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drmdisplay_drm_buf_fifo_push(&s.d, big.data(), c.size, c.w, c.h, int(c.fourcc)), -1) << c.w;
    if (c.fourcc == FOURCC_NV12 && c.size > 0 && c.size <= int(s.d.ring[0].map_size)) continue;
    char* out = nullptr;
    EXPECT_EQ(drmdisplay_drm_buf_fifo_push_start(&s.d, &out, c.size, c.w, c.h, int(c.fourcc)), -1) << c.w;
  }
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 0);
  EXPECT_EQ(s.d.push_busy.load(), 0);
}

TEST(DrmDisplay, NothingIsTakenBeforeSetUp) {
  SimDisplay s;
  auto pic = grey_nv12(64, 32, 50);
  char* out = nullptr;
  EXPECT_EQ(push(s, pic, 64, 32), -1);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_push_start(&s.d, &out, int(pic.size()), 64, 32, int(FOURCC_NV12)), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_pop_start(&s.d), -1);
}

TEST(DrmDisplay, SetUpChoosesTheModeAndSetsTheOutputFormat) {
  struct Case {
    std::vector<drmModeModeInfo> modes;
    int rc;
    uint32_t mode_w, mode_h, refresh;
  } cases[] = {
      {{KmsSim::mode(1280, 720, 60), KmsSim::mode(1920, 1080, 50), KmsSim::mode(1920, 1080, 60)}, 1, 1920, 1080, 60},
      {{KmsSim::mode(1280, 720, 50), KmsSim::mode(1920, 1080, 50)}, 1, 1280, 720, 50},  // no 1080p60: the first
  };
  for (const Case& c : cases) {
    SimDisplay s(c.modes);
    ASSERT_EQ(s.setUp(), c.rc);
    EXPECT_EQ(s.sim.propertyValue(KmsSim::kOutputFormatProp), 1u);
    std::vector<KmsEvent> crtc;
    for (const KmsEvent& e : s.sim.events())
      if (e.kind == KmsEvent::SetCrtc) crtc.push_back(e);
    ASSERT_EQ(crtc.size(), 1u);
    EXPECT_EQ(crtc[0].dst_w, c.mode_w);
    EXPECT_EQ(crtc[0].dst_h, c.mode_h);
    EXPECT_EQ(crtc[0].value, c.refresh);
    EXPECT_EQ(s.d.plane_id[0], KmsSim::kPlanes[0]);
    EXPECT_EQ(s.sim.dumbBuffers(), 121u);
    // The still buffer (the connector mode's size, black) is on screen.
    KmsScreen shot;
    ASSERT_TRUE(s.sim.screen(&shot));
    EXPECT_EQ(shot.width, c.mode_w);
    EXPECT_EQ(shot.rgb[0], 0);
    // A frame goes to the plane at 1920 x 1080 whatever the mode, its own size as source.
    auto pic = grey_nv12(640, 360, char(200));
    ASSERT_EQ(push(s, pic, 640, 360), 0);
    drmdisplay_updateImage(&s.d);
    auto planes = s.planeSets();
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].dst_w, 1920u);
    EXPECT_EQ(planes[0].dst_h, 1080u);
    EXPECT_EQ(planes[0].src_w, 640u);
    EXPECT_EQ(planes[0].src_h, 360u);
    ASSERT_TRUE(s.sim.screen(&shot));
    EXPECT_EQ(shot.width, 640u);
    EXPECT_EQ(shot.height, 360u);
  }
}

TEST(DrmDisplay, SetUpWithoutModesFailsAndKeepsNothing) {
  SimDisplay s;
  s.sim.setModes({});
  EXPECT_EQ(s.setUp(), -1);
  EXPECT_EQ(s.sim.dumbBuffers(), 0u);
  EXPECT_EQ(s.d.running.load(), 0);
}

TEST(DrmDisplay, PausedDisplayConsumesNothing) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  drmdisplay_drm_buf_set_pause_display(&s.d, true);
  auto pic = grey_nv12(64, 32, 50);
  for (int i = 0; i < 119; ++i) ASSERT_GE(push(s, pic, 64, 32), 0);
  for (int i = 0; i < 5; ++i) drmdisplay_updateImage(&s.d);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 119);
  EXPECT_EQ(push(s, pic, 64, 32), -1);
  EXPECT_TRUE(s.planeSets().empty());
  drmdisplay_drm_buf_set_pause_display(&s.d, false);
  drmdisplay_updateImage(&s.d);
  EXPECT_EQ(drmdisplay_drm_buf_fifo_total(&s.d), 118);
}

// Pacing on the virtual clock: each case sets the paced count and the pacing
// start so that the next frame is due 5 ms from now; the step must sleep 5 ms.
TEST(DrmDisplay, PacingSleepsUntilTheFrameIsDueOnTheMonotonicClock) {
  struct Case {
    uint32_t paced;
    int64_t wall_jump_ms;
  } cases[] = {
      {1, 0},
      {430000, 0},             // past 2^32 microseconds of playback (71.6 min)
      {100, 40 * 60 * 1000},   // the time of day set forward 40 min
      {100, -60 * 60 * 1000},  // and back an hour
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    SimDisplay s;
    ASSERT_EQ(s.setUp(), 1);
    drmdisplay_drm_enable_wait_according_input(&s.d, true);
    drmdisplay_drm_buf_set_input_fps(&s.d, 60.0);
    auto pic = grey_nv12(64, 32, 50);
    ASSERT_GE(push(s, pic, 64, 32, 1234), 0);
    const uint64_t due = uint64_t(double(c.paced) * (1000000.0 / 60.0));
    s.d.paced_count = c.paced;
    s.d.pacing_start_us = systick_monotonic_us() - (due - 5000);
    if (c.wall_jump_ms > 0) clock.setWallMs(uint32_t(systick_getTick() + uint32_t(c.wall_jump_ms)));
    if (c.wall_jump_ms < 0) clock.stepWallBackMs(uint64_t(-c.wall_jump_ms));
    const uint64_t slept = clock.sleptUs();
    drmdisplay_updateImage(&s.d);
    EXPECT_NEAR(double(clock.sleptUs() - slept), 5000.0, 2.0) << c.paced;
    EXPECT_EQ(s.planeSets().size(), 1u);
    EXPECT_EQ(drmdisplay_drm_buf_get_input_frame_total(&s.d), c.paced + 1);
  }
}

TEST(DrmDisplay, StampZeroRestartsPacingWithThePreFill) {
  VirtualClock clock;
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  drmdisplay_drm_enable_wait_according_input(&s.d, true);
  auto pic = grey_nv12(64, 32, 50);
  for (int i = 0; i < 10; ++i) ASSERT_GE(push(s, pic, 64, 32, i == 5 ? 0 : 1000 + i), 0);
  s.d.paced_count = 3;  // mid-run
  s.d.pacing_start_us = systick_monotonic_us();
  const uint64_t before = clock.sleptUs();
  for (int i = 0; i < 5; ++i) drmdisplay_updateImage(&s.d);
  EXPECT_EQ(drmdisplay_drm_buf_get_input_frame_total(&s.d), 8u);
  // The unstamped frame: paced count back to 0 and a pre-fill wait of about
  // 1.5 s, since only 5 frames wait (not more than 84).
  const uint64_t mark = clock.sleptUs();
  drmdisplay_updateImage(&s.d);
  EXPECT_EQ(drmdisplay_drm_buf_get_input_frame_total(&s.d), 1u);
  EXPECT_NEAR(double(clock.sleptUs() - mark), 1501000.0, 1000.0);
  EXPECT_GT(mark, before);
}

// The real clock and the card's timed plane log.
TEST(DrmDisplay, PacedPlaybackWaitsForTheFifoThenShowsAtTheInputRate) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  drmdisplay_drm_enable_wait_according_input(&s.d, true);
  drmdisplay_drm_buf_set_input_fps(&s.d, 60.0);
  std::atomic<bool> run{true};
  std::thread display([&] {
    while (run) {
      drmdisplay_updateImage(&s.d);
      systick_delayMs(1);
    }
  });
  auto pic = grey_nv12(64, 32, 50);
  for (int i = 0; i < 84; ++i) ASSERT_GE(push(s, pic, 64, 32, 1000 + i), 0);
  systick_delayMs(300);
  EXPECT_TRUE(s.planeSets().empty());  // 84 frames are not more than 1.4 s worth
  ASSERT_GE(push(s, pic, 64, 32, 2000), 0);
  int pushed = 85;
  const uint32_t start = systick_getTick();
  while (s.planeSets().size() < 66 && systick_getElapseMS(start) < 3000) {
    if (pushed < 200 && push(s, pic, 64, 32, 3000 + pushed) >= 0) ++pushed;
    systick_delayMs(2);
  }
  run = false;
  display.join();
  const auto planes = s.planeSets();
  ASSERT_GE(planes.size(), 66u);
  // A frame can show late (a wake-up on a busy machine), never early: the
  // least lateness of a few frames at each end measures the pacing itself,
  // so frame 60 must come 1 s after frame 0 within 3 ms.
  auto leastLateness = [&](size_t from, size_t to) {
    int64_t least = INT64_MAX;
    for (size_t i = from; i <= to; ++i)
      least = std::min(least, int64_t(planes[i].us - planes[0].us) - int64_t(i * 1000000 / 60));
    return least;
  };
  EXPECT_NEAR(double(leastLateness(55, 65) - leastLateness(0, 5)), 0.0, 3000.0);
}

TEST(DrmDisplay, StillPicturesCopyAtMostTheStillBuffer) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  std::vector<unsigned char> big(size_t(1920) * 1080 * 3, 235);  // twice the still buffer
  EXPECT_EQ(drmdisplay_drm_buf_show_custom(&s.d, big.data(), int(big.size()), 1080, 1920), 1);
  KmsScreen shot;
  ASSERT_TRUE(s.sim.screen(&shot));
  EXPECT_EQ(shot.width, 1920u);
  EXPECT_EQ(drmdisplay_drm_buf_show_custom(&s.d, big.data(), int(big.size()), 720, 1280), -1);
  EXPECT_EQ(drmdisplay_drm_buf_show_custom(&s.d, nullptr, 10, 1080, 1920), -1);
  auto pic = grey_nv12(64, 32, 50);
  ASSERT_GE(push(s, pic, 64, 32), 0);
  drmdisplay_updateImage(&s.d);
  EXPECT_EQ(drmdisplay_drm_buf_show_pre_img(&s.d), 1);
  EXPECT_EQ(s.planeSets().back().fb, s.d.still.fb_id);
}

namespace {

// A decoder's 1920 x 1080 picture at 1920 x 1088 strides in shareable
// memory: luma stripes, chroma from row 1088 on; the alignment rows hold
// bright garbage that must never be shown.
struct DecodedPicture {
  static constexpr int kW = 1920, kH = 1080, kRows = 1088;
  static constexpr size_t kBytes = size_t(kW) * kRows * 3 / 2;
  int fd = memfd_create("picture", MFD_CLOEXEC);
  uint8_t* bytes = nullptr;
  DecodedPicture() {
    if (fd < 0 || ftruncate(fd, kBytes) != 0) return;
    void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return;
    bytes = static_cast<uint8_t*>(p);
    for (int r = 0; r < kRows; ++r) std::memset(bytes + size_t(r) * kW, r < kH ? 16 + r % 200 : 235, kW);
    for (size_t i = size_t(kW) * kRows; i < kBytes; i += 2) {
      bytes[i] = uint8_t(90 + (i / kW) % 60);
      bytes[i + 1] = 200;
    }
  }
  ~DecodedPicture() {
    if (bytes) munmap(bytes, kBytes);
    if (fd >= 0) close(fd);
  }
  // The picture as a producer copies it: the alignment rows cut off.
  std::vector<char> cropped() const {
    std::vector<char> out(size_t(kW) * kH * 3 / 2);
    std::memcpy(out.data(), bytes, size_t(kW) * kH);
    std::memcpy(out.data() + size_t(kW) * kH, bytes + size_t(kW) * kRows, size_t(kW) * kH / 2);
    return out;
  }
};

std::atomic<int> g_released{0};
void countRelease(void*) { ++g_released; }

int pushPrime(SimDisplay& s, const DecodedPicture& p) {
  return drmdisplay_drm_buf_fifo_push_prime(&s.d, p.fd, p.bytes, p.kW, p.kH, p.kW, p.kRows, countRelease, nullptr, 0);
}

}  // namespace

TEST(DrmDisplay, ImportedPictureIsShownAtItsStridesAsItsCopyWouldBe) {
  SimDisplay s;
  ASSERT_EQ(s.setUp(), 1);
  DecodedPicture picture;
  ASSERT_NE(picture.bytes, nullptr);
  auto copy = picture.cropped();
  ASSERT_GE(push(s, copy, 1920, 1080), 0);
  drmdisplay_updateImage(&s.d);
  KmsScreen copied, imported, still;
  ASSERT_TRUE(s.sim.screen(&copied));
  g_released = 0;
  ASSERT_GE(pushPrime(s, picture), 0);
  drmdisplay_updateImage(&s.d);
  ASSERT_TRUE(s.sim.screen(&imported));
  EXPECT_NE(s.planeSets().back().fb, s.d.ring[1].fb_id) << "scanned out of the picture's own buffer";
  EXPECT_EQ(imported.width, 1920u);
  EXPECT_EQ(imported.height, 1080u);
  EXPECT_TRUE(imported.rgb == copied.rgb) << "byte for byte the copied picture";
  // The still picture is cut out of the strides too.
  EXPECT_EQ(drmdisplay_drm_buf_show_pre_img(&s.d), 1);
  ASSERT_TRUE(s.sim.screen(&still));
  EXPECT_TRUE(still.rgb == copied.rgb);
  EXPECT_EQ(g_released, 0) << "held while on screen";
}

TEST(DrmDisplay, ImportedPicturesAreGivenBackOnceReplacedOrReleased) {
  g_released = 0;
  {
    SimDisplay s;
    ASSERT_EQ(s.setUp(), 1);
    DecodedPicture picture;
    ASSERT_NE(picture.bytes, nullptr);
    // Refused pictures stay the caller's.
    EXPECT_EQ(drmdisplay_drm_buf_fifo_push_prime(&s.d, picture.fd, picture.bytes, 1920, 1080, 1280, 1088, countRelease,
                                                 nullptr, 0),
              -1);
    EXPECT_EQ(
        drmdisplay_drm_buf_fifo_push_prime(&s.d, -1, picture.bytes, 1920, 1080, 1920, 1088, countRelease, nullptr, 0),
        -1);
    ASSERT_EQ(pushPrime(s, picture), 0);
    ASSERT_EQ(pushPrime(s, picture), 1);
    drmdisplay_updateImage(&s.d);
    EXPECT_EQ(g_released, 0);
    drmdisplay_updateImage(&s.d);
    EXPECT_EQ(g_released, 1) << "the first, once the second is on screen";
    auto pic = grey_nv12(1920, 1080, 50);
    ASSERT_EQ(push(s, pic, 1920, 1080), 2);
    drmdisplay_updateImage(&s.d);
    EXPECT_EQ(g_released, 2) << "the second, once a copied picture replaced it";
    ASSERT_EQ(pushPrime(s, picture), 3);  // waiting when the display goes
  }
  EXPECT_EQ(g_released, 3) << "a waiting picture is given back with the display";
}
