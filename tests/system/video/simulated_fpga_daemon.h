// The daemon's take on the simulated FPGA, as the capture tests drive it in
// their own process (the take tests here and the programme stream test).
#pragma once
#include "device_root.h"
#include "fpga_sim.h"

// The daemon's layer and take code on the simulated FPGA, 1080p60 out,
// `programmeInput` full screen on the programme and `presetInput` on the
// preset, a cut as the transition.
class DaemonOnSimulatedFpga {
 public:
  // In the test's SetUp, with its device root in place.
  void start(const TempDeviceRoot& root, int programmeInput, int presetInput);
  // In TearDown, once the engine's modules are stopped.
  void stop();
  FpgaSim& fpga() { return fpga_; }

 private:
  FpgaSim fpga_;
};
