// The webcam's raw-frame FIFO against the webcam's stop: the programme
// capture reserves slots and writes whole pictures into them while the
// control layer starts and stops; a stop never frees or resets a slot that is
// still reserved, and refuses reservations once it has begun.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "fourcc.h"
#include "uvc_ctrl.h"
#include "uvc_sim.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 640, kHeight = 360;
constexpr int kBytes = kWidth * kHeight * 3 / 2;

unsigned char* reserve() {
  return uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(nullptr, kBytes, kWidth, kHeight, FOURCC_NV12);
}

template <typename F>
bool eventually(F f, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return f();
}

// No gadget node and no display card under an empty device root: the control
// layer runs with its FIFO and drain thread and nothing else.
class UvcFifoStop : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/uvc-fifo-stop-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    root_ = dir;
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    uvc_use_port(&sim_);
  }
  void TearDown() override {
    uvc_gadget_ctrl_uninit();
    uvc_use_port(nullptr);
    rmdir(root_.c_str());
  }
  std::string root_;
  UvcSim sim_;
};

TEST_F(UvcFifoStop, StopWaitsForAnOpenReservationAndRefusesNewOnes) {
  uvc_gadget_ctrl_init();
  unsigned char* slot = nullptr;
  ASSERT_TRUE(eventually([&] { return (slot = reserve()) != nullptr; }));
  auto stopped = std::async(std::launch::async, [] { uvc_gadget_ctrl_uninit(); });
  EXPECT_EQ(std::future_status::timeout, stopped.wait_for(600ms));
  memset(slot, 0x55, kBytes);  // still the FIFO's memory
  uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();
  EXPECT_EQ(std::future_status::ready, stopped.wait_for(3s));
  EXPECT_EQ(nullptr, reserve());
  uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();  // nothing reserved: no effect
}

// The capture thread fills every slot it gets, some of them slowly (as a
// conversion on a busy blitter is), while the webcam is started and stopped
// under it; the sanitizers see any write into freed or reset slots.
TEST_F(UvcFifoStop, CaptureRacingStartsAndStopsWritesOnlyIntoLiveSlots) {
  std::atomic<bool> run{true};
  std::atomic<int> written{0};
  std::thread capture([&] {
    while (run) {
      unsigned char* slot = reserve();
      if (!slot) {
        std::this_thread::yield();
        continue;
      }
      const int passes = 1 + written % 16;  // held up to about 300 ms
      for (int pass = 0; pass < passes; ++pass) {
        memset(slot, pass, kBytes);
        std::this_thread::sleep_for(20ms);
      }
      ++written;
      uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();
    }
  });
  for (int cycle = 0; cycle < 6; ++cycle) {
    const int before = written;
    uvc_gadget_ctrl_init();
    EXPECT_TRUE(eventually([&] { return written > before; })) << "cycle " << cycle;
    uvc_gadget_ctrl_uninit();
  }
  run = false;
  capture.join();
  EXPECT_EQ(nullptr, reserve());
}

}  // namespace
