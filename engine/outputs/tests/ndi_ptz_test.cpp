// NDI PTZ control against scripted cameras that record every PTZ call.
#include "ndi_ptz.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "ndi/ndi_script.h"
#include "ndi_discovery.h"
#include "ndi_rx_output.h"
#include "ndi_testkit.h"

using namespace std::chrono_literals;
using ndi_script::PtzCall;
using ndi_script::Source;
using ndi_script::SourceOptions;

namespace {

class NdiPtz : public ::testing::Test {
 protected:
  void TearDown() override {
    kovavesk_ndi_rx_ctrl_disconnect_source();
    ndi_ptz_ctrl_uninit();
  }
  // The camera is known to the receive side and probed into the PTZ list.
  void probeInto(Source& camera, const char* name) {
    ASSERT_GE(ndi_find_source(2, 5), 1);
    ASSERT_EQ(ndi_ptz_ctrl_connect(name, true), 1);
    ASSERT_TRUE(eventually([] { return ndi_ptz_ctrl_entry_count() == 1; }));
    (void)camera;
  }
  // The calls the camera got after `from`, once `n` of them came.
  std::vector<PtzCall> callsAfter(const Source& camera, size_t from, size_t n) {
    EXPECT_TRUE(eventually([&] { return camera.ptzCalls().size() >= from + n; }, 2000ms));
    std::this_thread::sleep_for(30ms);
    const auto all = camera.ptzCalls();
    return std::vector<PtzCall>(all.begin() + long(std::min(from, all.size())), all.end());
  }
};

}  // namespace

// First in the file: the focus starts at its load value 0.55 in a fresh process.
TEST_F(NdiPtz, FocusStepsDownToExactlyZeroAndUpToExactlyOne) {
  Source camera("Focus camera", true);
  probeInto(camera, "Focus camera");
  ASSERT_EQ(ndi_ptz_ctrl_get_focus(), 0.55f) << "run on its own: the focus starts at 0.55";
  for (int i = 0; i < 55; ++i) ndi_ptz_ctrl_set_val(0, 6, 1.0f);
  EXPECT_GT(ndi_ptz_ctrl_get_focus(), 0.0f) << "55 float steps leave a small rest";
  ndi_ptz_ctrl_set_val(0, 6, 1.0f);
  EXPECT_EQ(ndi_ptz_ctrl_get_focus(), 0.0f);
  ndi_ptz_ctrl_set_val(0, 6, 1.0f);
  EXPECT_EQ(ndi_ptz_ctrl_get_focus(), 0.0f) << "and stays there";
  for (int i = 0; i < 150; ++i) ndi_ptz_ctrl_set_val(0, 7, 1.0f);
  EXPECT_EQ(ndi_ptz_ctrl_get_focus(), 1.0f);
  const auto calls = callsAfter(camera, 0, 207);
  ASSERT_EQ(calls.size(), 207u);
  EXPECT_EQ(calls[55].kind, uint32_t(ndi_script::kFocus));
  EXPECT_EQ(calls[55].a, 0.0f);
  EXPECT_EQ(calls[56].a, 0.0f);
  EXPECT_EQ(calls.back().a, 1.0f);
  // Value 0 changes nothing and sends nothing.
  ndi_ptz_ctrl_set_val(0, 6, 0.0f);
  ndi_ptz_ctrl_set_val(0, 7, 0.0f);
  EXPECT_EQ(ndi_ptz_ctrl_get_focus(), 1.0f);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(camera.ptzCalls().size(), 207u);
  for (int i = 0; i < 45; ++i) ndi_ptz_ctrl_set_val(0, 6, 1.0f);  // back near 0.55 for later tests
}

TEST_F(NdiPtz, CommandsMoveZoomAndFocusTheCameraAtItsPosition) {
  Source camera("PTZ camera", true);
  probeInto(camera, "PTZ camera");
  using namespace ndi_script;
  struct Case {
    int command;
    float value;
    int calls;  // 0: nothing is sent
    uint32_t kind;
    float a, b;
  } cases[] = {
      {1, 1.0f, 1, kPanTiltSpeed, 0.5f, 0.0f},
      {2, 1.0f, 1, kPanTiltSpeed, -0.5f, 0.0f},
      {3, 1.0f, 1, kPanTiltSpeed, 0.0f, -0.5f},
      {4, 0.4f, 1, kPanTiltSpeed, 0.0f, 0.2f},
      {5, 0.0f, 1, kAutoFocus, 0, 0},
      {8, 1.0f, 1, kZoomSpeed, -0.5f, 0},
      {9, 0.6f, 1, kZoomSpeed, 0.3f, 0},
      {10, 1.0f, 1, kPanTilt, 0.0f, 0.0f},
      {11, 1.0f, 0, 0, 0, 0},
      {1, 1.0f, 1, kPanTiltSpeed, 1.0f, 0.0f},
      {12, 0.2f, 0, 0, 0, 0},
      {4, 1.0f, 1, kPanTiltSpeed, 0.0f, 0.2f},
      {13, 1.0f, 0, 0, 0, 0},
      {0, 1.0f, 0, 0, 0, 0},
      {11, 0.5f, 0, 0, 0, 0},
      {12, 0.5f, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t before = camera.ptzCalls().size();
    ndi_ptz_ctrl_set_val(0, c.command, c.value);
    if (c.calls == 0) {
      std::this_thread::sleep_for(50ms);
      EXPECT_EQ(camera.ptzCalls().size(), before);
      continue;
    }
    const auto calls = callsAfter(camera, before, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, c.kind);
    EXPECT_FLOAT_EQ(calls[0].a, c.a);
    EXPECT_FLOAT_EQ(calls[0].b, c.b);
  }
  // Positions outside the list do nothing.
  const size_t before = camera.ptzCalls().size();
  ndi_ptz_ctrl_set_val(1, 1, 1.0f);
  ndi_ptz_ctrl_set_val(-1, 1, 1.0f);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(camera.ptzCalls().size(), before);
}

TEST_F(NdiPtz, ASourceWithoutPtzAddsNothingSoPositionZeroIsTheFirstPtzSource) {
  Source plain("Plain camera", false);
  Source camera("Second camera", true);
  ASSERT_GE(ndi_find_source(2, 5), 2);
  ASSERT_EQ(ndi_ptz_ctrl_connect("Plain camera", true), 1);
  ASSERT_EQ(ndi_ptz_ctrl_connect("Second camera", true), 1);
  ASSERT_TRUE(eventually([] { return ndi_ptz_ctrl_entry_count() == 1; }));
  // The plain camera's probe gives up after its three tries.
  ASSERT_TRUE(eventually([&] { return plain.connections() == 0; }, 8000ms));
  EXPECT_EQ(ndi_ptz_ctrl_entry_count(), 1);
  EXPECT_STREQ(ndi_ptz_ctrl_entry_name(0), "Second camera");
  ndi_ptz_ctrl_set_val(0, 9, 1.0f);
  EXPECT_EQ(callsAfter(camera, 0, 1).size(), 1u);
  EXPECT_TRUE(plain.ptzCalls().empty());
}

TEST_F(NdiPtz, OffDuringAProbeLeavesNoEntry) {
  SourceOptions o;
  o.name = "Slow camera";
  o.ptz = true;
  o.ptz_delay_ms = 1500;  // says it takes PTZ only 1.5 s after a receiver connects
  Source camera(o);
  ASSERT_GE(ndi_find_source(2, 5), 1);
  ASSERT_TRUE(eventually([&] { return camera.connections() == 0; }));
  const size_t threads = thread_names().size();
  ASSERT_EQ(ndi_ptz_ctrl_connect("Slow camera", true), 1);
  ASSERT_TRUE(eventually([&] { return camera.connections() == 1; }));
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(ndi_ptz_ctrl_connect("Slow camera", false), 1);
  // Off waited for the probe, which let go of its receiver.
  EXPECT_TRUE(eventually([&] { return camera.connections() == 0; }, 500ms));
  // The camera reaps its side of the connection on its own thread: allow it time.
  EXPECT_TRUE(eventually([&] { return thread_names().size() <= threads; }, 3000ms));
  std::this_thread::sleep_for(2500ms);  // past the time the camera offers PTZ
  EXPECT_EQ(ndi_ptz_ctrl_entry_count(), 0);
}

TEST_F(NdiPtz, UninitWaitsForEveryProbe) {
  SourceOptions o;
  o.name = "Slow camera 2";
  o.ptz = true;
  o.ptz_delay_ms = 1500;
  Source slow(o);
  Source plain("Plain camera 2", false);
  ASSERT_GE(ndi_find_source(2, 5), 2);
  ASSERT_TRUE(eventually([&] { return slow.connections() == 0 && plain.connections() == 0; }));
  const size_t threads = thread_names().size();
  ndi_ptz_ctrl_connect("Slow camera 2", true);
  ndi_ptz_ctrl_connect("Plain camera 2", true);
  ASSERT_TRUE(eventually([&] { return slow.connections() == 1 && plain.connections() == 1; }));
  const auto before = std::chrono::steady_clock::now();
  ndi_ptz_ctrl_uninit();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms) << "a cancelled probe ends within its current wait";
  // The probes are gone with their receivers (and the cameras' threads for them).
  EXPECT_TRUE(eventually([&] { return slow.connections() == 0 && plain.connections() == 0; }, 500ms));
  // The camera reaps its side of the connection on its own thread: allow it time.
  EXPECT_TRUE(eventually([&] { return thread_names().size() <= threads; }, 3000ms));
  std::this_thread::sleep_for(2000ms);
  EXPECT_EQ(ndi_ptz_ctrl_entry_count(), 0);
}

TEST_F(NdiPtz, TheReceivePathProbesItsSourceAndReleasesItsEntry) {
  Source camera("Shown camera", true);
  ASSERT_GE(ndi_find_source(2, 5), 1);
  ASSERT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>("Shown camera")), 1);
  ASSERT_TRUE(eventually([] { return ndi_ptz_ctrl_entry_count() == 1; }));
  ndi_ptz_ctrl_set_val(0, 5, 0.0f);
  EXPECT_EQ(callsAfter(camera, 0, 1).size(), 1u);
  kovavesk_ndi_rx_ctrl_disconnect_source();
  EXPECT_EQ(ndi_ptz_ctrl_entry_count(), 0);
}

TEST_F(NdiPtz, ANullNameIsRefused) {
  EXPECT_EQ(ndi_ptz_ctrl_connect(nullptr, true), -1);
  EXPECT_EQ(ndi_ptz_ctrl_connect(nullptr, false), -1);
  EXPECT_EQ(ndi_ptz_ctrl_connect_try_ptz_is_support(nullptr), 0);
}

TEST_F(NdiPtz, TheRuntimeStartsOnceAndIsReleased) {
  EXPECT_FALSE(ndi_ctrl_api_is_startup());
  EXPECT_EQ(ndi_ctrl_api_startup(), 1);
  EXPECT_TRUE(ndi_ctrl_api_is_startup());
  EXPECT_EQ(ndi_ctrl_api_startup(), 1);
  ndi_ctrl_api_release();
  EXPECT_FALSE(ndi_ctrl_api_is_startup());
}
