// Receive threads binding and appending (with takeovers) while the main loop
// visits and reads the channels; monitor restarts while it polls.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "channels.h"
#include "hdmichip/gsv.h"
#include "main_loop.h"

namespace {

TEST(ChannelsStress, BindingAppendingAndReadingFromThreeThreads) {
  InitRs232CommandVariable();
  std::atomic<bool> stop{false};
  auto receiver = [&](int32_t type, int sources) {
    const uint8_t bytes[] = "<T0001a218000000bb>";
    // For UDP the source changes with each call: i % 7 puts 7000 to 7006 into the upper half of
    // the key. Serial keeps key 0. The 19 bytes are the frame without its terminating zero.
    for (int i = 0; i < 20000; ++i)
      IsrReceiveBuffer(type, type == kSourceSerial ? 0 : uint64_t(7000 + i % sources) << 32 | 0x0100007F, bytes, 19);
  };
  // A plain long is enough: only the consumer writes it, and the test reads it after the join.
  long read = 0;
  std::thread consumer([&] {
    while (!stop) {
      for (int c = 0; c < kCmdChannelCount; ++c) {
        Channel_BeginVisit(c);
        uint8_t b;
        while (Channel_ReadByte(&b)) ++read;
        Channel_MarkActive();
        (void)Channel_CurrentSource();
      }
    }
  });
  std::thread udp(receiver, kSourceUdp, 7);  // more sources than channels: takeovers
  std::thread serial(receiver, kSourceSerial, 1);
  udp.join();
  serial.join();
  // Set only after both receivers are done, so the consumer runs beside all their traffic.
  stop = true;
  consumer.join();
  EXPECT_GT(read, 0);
}

std::atomic<int> g_steps{0};
const HdmiChipDriver kCountingChip{[] { return 0; }, [] { ++g_steps; }};

TEST(MonitorStress, RestartsWhilePollingAndUploadingUnderTheDeviceMutex) {
  HdmiChip_SetDriver(&kCountingChip);
  HdmiMonitor_Start();
  std::thread uploader([] {
    for (int i = 0; i < 200; ++i) {
      Device_Lock();
      Device_Unlock();
    }
  });
  for (int i = 0; i < 20; ++i) HdmiMonitor_Restart();
  uploader.join();
  // The monitor is stopped before its driver is taken away, so no step can run without one.
  HdmiMonitor_Stop();
  HdmiChip_SetDriver(nullptr);
  EXPECT_GT(g_steps.load(), 0);
}

}  // namespace
