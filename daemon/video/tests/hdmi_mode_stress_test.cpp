// The HDMI chip monitor thread reads each output's HDMI/DVI mode without a
// lock while the main loop changes it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "outputs.h"
#include "scripted_chips.h"
#include "settings.h"

namespace {

TEST(HdmiModeStress, MonitorReadsWhileTheMainLoopSets) {
  Settings_ResetForTests();
  ScriptedChips chips;
  std::atomic<bool> stop{false};
  int seen[2][2] = {};
  bool torn = false;
  std::thread monitor([&] {
    while (!stop) {
      for (int output = 0; output < 2; ++output) {
        const uint8_t mode = Output_GetHdmiMode(output);
        if (mode > 1)
          torn = true;
        else
          ++seen[output][mode];
      }
    }
  });
  for (int i = 0; i < 200000; ++i) Output_SetHdmiMode(i % 2, uint8_t(i / 2 % 2));
  stop = true;
  monitor.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(ScriptedChips::txRestarts().size(), 200000u);
  for (int output = 0; output < 2; ++output) EXPECT_GT(seen[output][0] + seen[output][1], 0) << output;
}

}  // namespace
