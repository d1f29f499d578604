#include "hdmitx_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "core/tests/stepped_clock.h"
#include "device_root.h"
#include "drm_display.h"
#include "fourcc.h"
#include "kms_port.h"
#include "kms_sim.h"
#include "thread_wakeups.h"

namespace {

struct Output {
  std::unique_ptr<SteppedClock> stepped{new SteppedClock};
  SteppedClock& clock = *stepped;
  KmsSim sim;
  TempDeviceRoot root;
  explicit Output(bool node = true) {
    if (node) root.writeFile("/dev/dri/card0", "");
    kms_use_port(&sim);
  }
  ~Output() {
    stop();
    kms_use_port(nullptr);
  }
  // Back on the real clock first (which releases every sleeper), then uninit:
  // the stepped clock only moves threads that sleep again.
  void stop() {
    stepped.reset();
    kovavesk_hdmitx_display_uninit();
  }
  // Starts the output and waits until its hot-plug and link-reset threads sleep on the clock.
  void start() {
    ASSERT_EQ(kovavesk_hdmitx_display_init(), 0);
    ASSERT_TRUE(clock.waitForSleepers(2));
  }
  bool sized(int* w, int* h, float* fps) {
    *w = *h = 0;
    *fps = 0;
    kovavesk_hdmitx_display_get_width_height_fps(w, h, fps);
    return *w != 0;
  }
};

std::vector<char> picture(int w, int h) { return std::vector<char>(size_t(w) * h * 3 / 2, char(100)); }

}  // namespace

TEST(HdmitxDisplay, NothingIsAcceptedUntilTheDisplayIsSetUp) {
  Output out;
  out.start();
  auto pic = picture(64, 32);
  char* slot = nullptr;
  int w, h;
  float fps;
  out.clock.advanceMs(3000);  // the first wait, then the node opens
  EXPECT_FALSE(kovavesk_hdmitx_display_is_connected());
  EXPECT_EQ(kovavesk_hdmitx_display_push_image(pic.data(), int(pic.size()), 64, 32, int(FOURCC_NV12)), -1);
  EXPECT_EQ(kovavesk_hdmitx_display_push_image_with_dts(pic.data(), int(pic.size()), 64, 32, int(FOURCC_NV12), 5), -1);
  EXPECT_EQ(kovavesk_hdmitx_display_push_image_start(&slot, int(pic.size()), 64, 32, int(FOURCC_NV12)), -1);
  EXPECT_EQ(kovavesk_hdmitx_display_custom_image(reinterpret_cast<unsigned char*>(pic.data()), 10, 1080, 1920), -1);
  EXPECT_FALSE(out.sized(&w, &h, &fps));
  EXPECT_TRUE(out.sim.events().size() <= 1u);  // opened at most: nothing set up
  out.clock.advanceMs(800);
  ASSERT_TRUE(kovavesk_hdmitx_display_is_connected());
  EXPECT_TRUE(kovavesk_hdmitx_is_connect());
  EXPECT_GE(kovavesk_hdmitx_display_push_image(pic.data(), int(pic.size()), 64, 32, int(FOURCC_NV12)), 0);
}

// One connector mode a case (each case runs in a process of its own).
class ConnectorMode : public testing::TestWithParam<drmModeModeInfo> {};

TEST_P(ConnectorMode, ReportsFullHd60WhateverTheConnectorMode) {
  Output out;
  out.sim.setModes({GetParam()});
  out.start();
  out.clock.advanceMs(3800);
  ASSERT_TRUE(kovavesk_hdmitx_display_is_connected());
  int w, h;
  float fps;
  ASSERT_TRUE(out.sized(&w, &h, &fps));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(fps, 60.0f);
  kovavesk_hdmitx_display_get_width_height_fps(&w, nullptr, &fps);  // a missing pointer: nothing written
}
INSTANTIATE_TEST_SUITE_P(HdmitxDisplay, ConnectorMode,
                         testing::Values(KmsSim::mode(1920, 1080, 60), KmsSim::mode(1280, 720, 50)),
                         [](const testing::TestParamInfo<drmModeModeInfo>& i) {
                           return std::to_string(i.param.hdisplay) + "x" + std::to_string(i.param.vdisplay);
                         });

TEST(HdmitxDisplay, RetriesSetUpEvery500MsWhileTheConnectorHasNoModes) {
  Output out;
  out.sim.setModes({});
  out.start();
  out.clock.advanceMs(3800);  // opened at 3.0 s, first set-up at 3.8 s fails
  EXPECT_FALSE(kovavesk_hdmitx_display_is_connected());
  out.sim.setModes({KmsSim::mode(1920, 1080, 60)});
  out.clock.advanceMs(490);
  EXPECT_FALSE(kovavesk_hdmitx_display_is_connected());
  out.clock.advanceMs(10);
  EXPECT_TRUE(kovavesk_hdmitx_display_is_connected());
}

TEST(HdmitxDisplay, OpensALateNodeOnTheNext800MsTry) {
  Output out(false);
  out.start();
  out.clock.advanceMs(4000);
  EXPECT_EQ(out.sim.openDescriptors(), 0);
  out.root.writeFile("/dev/dri/card0", "");  // appears at 4.0 s; tries at 3.0, 3.8, 4.6 s
  out.clock.advanceMs(590);
  EXPECT_EQ(out.sim.openDescriptors(), 0);
  out.clock.advanceMs(10);
  EXPECT_EQ(out.sim.openDescriptors(), 1);
  out.clock.advanceMs(800);
  EXPECT_TRUE(kovavesk_hdmitx_display_is_connected());
}

// The real clock: uninit must wake the hot-plug thread, not wait out its sleep.
TEST(HdmitxDisplay, UninitStopsTheHotPlugThreadSoARestartSetsUpOnce) {
  using clock = std::chrono::steady_clock;
  for (bool node : {true, false}) {  // during the first 3 s wait, and while the node is missing
    KmsSim sim;
    TempDeviceRoot root;
    if (node) root.writeFile("/dev/dri/card0", "");
    kms_use_port(&sim);
    ASSERT_EQ(kovavesk_hdmitx_display_init(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(node ? 200 : 3200));
    const auto before = clock::now();
    kovavesk_hdmitx_display_uninit();
    EXPECT_LT(clock::now() - before, std::chrono::milliseconds(100)) << node;
    EXPECT_EQ(voluntarySwitches("hdmitx_reset"), -1) << "the link reset's wait is cut short and it ends";
    if (!node) root.writeFile("/dev/dri/card0", "");
    ASSERT_EQ(kovavesk_hdmitx_display_init(), 0);
    for (int i = 0; i < 300 && !kovavesk_hdmitx_display_is_connected(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(kovavesk_hdmitx_display_is_connected()) << node;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a second thread would set up again by now
    EXPECT_EQ(sim.openDescriptors(), 1) << node;
    EXPECT_EQ(sim.dumbBuffers(), 121u) << node;
    int crtc_sets = 0;
    for (const KmsEvent& e : sim.events()) crtc_sets += e.kind == KmsEvent::SetCrtc;
    EXPECT_EQ(crtc_sets, 1) << node;
    kovavesk_hdmitx_display_uninit();
    kms_use_port(nullptr);
  }
}

TEST(HdmitxDisplay, AnIdleOutputWaitsAndACommitWakesTheDisplayThread) {
  Output out;
  out.start();
  out.clock.advanceMs(3800);
  ASSERT_TRUE(kovavesk_hdmitx_display_is_connected());
  // A second with nothing to show: a few time-outs of the display and
  // hot-plug threads' waits, not a look every millisecond.
  const uint64_t sleeps = out.clock.sleeps();
  out.clock.advanceMs(1000);
  EXPECT_LT(out.clock.sleeps() - sleeps, 50u);
  // A commit wakes it: the frame is shown while the clock stands still.
  auto planes = [&out] {
    size_t n = 0;
    for (const KmsEvent& e : out.sim.events()) n += e.kind == KmsEvent::SetPlane;
    return n;
  };
  const size_t before = planes();
  auto pic = picture(64, 32);
  ASSERT_GE(kovavesk_hdmitx_display_push_image(pic.data(), int(pic.size()), 64, 32, int(FOURCC_NV12)), 0);
  for (int i = 0; i < 500 && planes() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(planes(), before + 1);
  EXPECT_EQ(kovavesk_hdmitx_display_get_fifo_buf_total(), 0);
}

TEST(HdmitxDisplay, UninitReleasesEverything) {
  Output out;
  out.start();
  out.clock.advanceMs(3800);
  ASSERT_TRUE(kovavesk_hdmitx_display_is_connected());
  out.stop();
  EXPECT_FALSE(kovavesk_hdmitx_display_is_connected());
  EXPECT_EQ(out.sim.dumbBuffers(), 0u);
  EXPECT_EQ(out.sim.openDescriptors(), 0);
  auto pic = picture(64, 32);
  EXPECT_EQ(kovavesk_hdmitx_display_push_image(pic.data(), int(pic.size()), 64, 32, int(FOURCC_NV12)), -1);
}

// A producer converting into a reserved slot keeps writing after uninit was
// called: the slot's memory must stay mapped until it ends the reservation.
TEST(HdmitxDisplay, UninitWaitsForAnOpenReservation) {
  Output out;
  out.start();
  out.clock.advanceMs(3800);
  ASSERT_TRUE(kovavesk_hdmitx_display_is_connected());
  char* slot = nullptr;
  const int size = 64 * 32 * 3 / 2;
  ASSERT_GE(kovavesk_hdmitx_display_push_image_start(&slot, size, 64, 32, int(FOURCC_NV12)), 0);
  out.stepped.reset();
  std::atomic<bool> done{false};
  std::thread uninit([&] {
    kovavesk_hdmitx_display_uninit();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done.load()) << "released while a slot was reserved";
  std::memset(slot, 16, size);  // still mapped: unmapped memory would fault here
  kovavesk_hdmitx_display_push_image_end();
  uninit.join();
  EXPECT_EQ(out.sim.dumbBuffers(), 0u);
  auto pic = picture(64, 32);
  EXPECT_EQ(kovavesk_hdmitx_display_push_image(pic.data(), int(pic.size()), 64, 32, int(FOURCC_NV12)), -1);
}

TEST(HdmitxDisplay, LinkResetWritesOffAt30SecondsAndOnAt35) {
  SteppedClock clock;
  TempDeviceRoot root;
  root.writeFile("/sys/class/drm/card0-HDMI-A-1/status", "");
  std::thread reset(kovavesk_hdmitx_reset_interface_4_fpga);  // the thread init starts
  ASSERT_TRUE(clock.waitForSleepers(1));
  clock.advanceMs(29999);
  EXPECT_EQ(root.readFile("/sys/class/drm/card0-HDMI-A-1/status"), "");
  clock.advanceMs(1);
  EXPECT_EQ(root.readFile("/sys/class/drm/card0-HDMI-A-1/status"), "off\n");
  clock.advanceMs(4999);
  EXPECT_EQ(root.readFile("/sys/class/drm/card0-HDMI-A-1/status"), "off\n");
  clock.advanceMs(1);
  reset.join();  // one run: it ends after "on"
  EXPECT_EQ(root.readFile("/sys/class/drm/card0-HDMI-A-1/status"), "on\n");
}
