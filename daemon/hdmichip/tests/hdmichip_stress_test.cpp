// The daemon's threads reading the measured timings and posting requests
// while the monitor polls the chips under the device mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "driver_fixture.h"
#include "gsv.h"
#include "gsv_transport.h"
#include "video_format.h"

namespace {

TEST(HdmiChipStress, ReadsAndRequestsDuringPolling) {
  VirtualClock clock;
  TempDeviceRoot root;
  LayOutBoardFiles(root);
  CapturedOutput out;
  ScriptedChip& chip = ScriptedChip::get();
  chip.install();
  for (int s = 0; s < 5; ++s) {
    chip.inputs[s].plus5v = true;
    chip.inputs[s].timing = Scripted1080p60();
  }
  ASSERT_EQ(Gsv_Init(), 0);

  std::mutex device;
  std::atomic<bool> done{false};
  std::atomic<int> steps{0};
  std::thread monitor([&] {
    for (int step = 0; step < 40000; ++step, steps.store(step, std::memory_order_release)) {
      std::lock_guard<std::mutex> hold(device);
      if (step % 3000 == 2999) chip.inputs[step % 5].plus5v = !chip.inputs[step % 5].plus5v;  // plug and unplug
      if (step % 700 == 0) clock.advanceMs(100);  // timing re-reads come due
      Gsv_PollStep();
    }
    done = true;
  });
  auto reader = [&] {
    uint32_t seen = 0;
    while (!done) {
      for (uint8_t n = 0; n < 6; ++n) {
        const uint8_t code = Gsv_GetRxFormatCode(n);
        EXPECT_TRUE(code == kFormatNoInput || VidFmt_GetName(code) == "1920x1080x60") << int(code);
        const uint16_t h = Gsv_GetRxHactive(n);
        EXPECT_TRUE(h == 0 || h == 1920);
        seen += Gsv_GetRxVactive(n) + Gsv_GetRxHtotal(n) + Gsv_GetRxVtotal(n) + Gsv_GetRxFrameRate(n) +
                Gsv_GetRxSyncPolarity(n) + Gsv_GetRxY1Y0(n);
      }
    }
    return seen;
  };
  // Requests come at the pace of the monitor, not of the scheduler: one round
  // per 200 poll steps, as an operator's commands would. Unpaced, a slow run
  // (sanitizers) restarts every port on every poll and none can settle.
  auto requester = [&] {
    for (int i = 0, next = 0; !done; ++i, next += 200) {
      while (!done && steps.load(std::memory_order_acquire) < next) std::this_thread::yield();
      Gsv_RequestRxHpdToggle(uint8_t(i % 5));
      if (i % 7 == 0) Gsv_RestartTxLink(uint8_t(i % 2));
      if (i % 11 == 0) Gsv_RestartRxPort(uint8_t(i % 5));
      if (i % 13 == 0) Gsv_RxPortAction(uint8_t(i % 5), uint8_t(1 + i % 3));
    }
  };
  std::thread r1(reader), r2(reader), q(requester);
  monitor.join();
  r1.join();
  r2.join();
  q.join();
  // The monitor stays in charge: every input came up at least once.
  EXPECT_GE(out.countContaining("PlugRxStable"), 5);
  chip.uninstall();
  GsvTransport_CloseNodes();
}

}  // namespace
