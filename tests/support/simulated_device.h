// The device's control side on this machine: the simulated boards and
// controld in a device root, started as the device starts them (controld once
// the boards' serial ports are in place), logging to boards.log and
// controld.log in the root. Both are killed when the object goes, controld
// first.
#pragma once
#include <string>
#include <vector>

#include "device_root.h"
#include "peer_process.h"

struct DevicePaths {
  std::string boardSim;
  std::string controld;
};

class SimulatedDevice {
 public:
  // `env`: extra environment entries ("NAME=value") for both programs.
  SimulatedDevice(const TempDeviceRoot& root, const DevicePaths& paths, const std::vector<std::string>& env = {});

  // Where each program's output goes.
  const std::string& boardsLog() const { return boardsLog_; }
  const std::string& controldLog() const { return controldLog_; }
  const PeerProcess& boards() const { return boards_; }
  const PeerProcess& controld() const { return controld_; }
  // Whether the boards were up before controld started.
  bool boardsUp() const { return boardsUp_; }

 private:
  std::string boardsLog_, controldLog_;
  PeerProcess boards_;
  bool boardsUp_;  // waited for between the two starts, so declared between them
  PeerProcess controld_;
};

// Waits until the simulated boards started in `root` have laid out their
// serial ports and control file (5 s at most); false when they have not.
bool waitForBoards(const TempDeviceRoot& root);
