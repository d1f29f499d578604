// How the simulated chips of a device root are set up and scripted, the same
// for the hdmichip_sim program and for the chips a process hosts itself.
#pragma once
#include <string>
#include <thread>

#include "hdmichip_sim.h"

// Inputs 0-3 carry 1080p60 RGB full range with 48 kHz stereo; the EDID each
// input's source reads is kept in <root>/sim/hdmichip/input<n>.edid.
void HdmiChipSim_SetBoardDefaults(HdmiChipSim& sim, const std::string& root);

// Serves the command FIFO (made afresh at `fifo`) on a thread: one command a
// line (HdmiChipSim::command; see hdmichip_sim_main.cpp), a line that is not
// understood printed to stdout.
class HdmiChipControl {
 public:
  HdmiChipControl() = default;
  ~HdmiChipControl() { stop(); }
  HdmiChipControl(const HdmiChipControl&) = delete;
  HdmiChipControl& operator=(const HdmiChipControl&) = delete;

  bool start(HdmiChipSim& sim, const std::string& fifo);  // false (reason on stderr) when the FIFO cannot be made
  void stop();

 private:
  void serve(HdmiChipSim& sim);

  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};
