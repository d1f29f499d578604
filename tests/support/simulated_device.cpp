#include "simulated_device.h"

#include <unistd.h>

bool waitForBoards(const TempDeviceRoot& root) {
  for (int i = 0; i < 500; ++i) {
    if (root.exists("/dev/boards.ctl")) return true;
    usleep(10000);
  }
  return root.exists("/dev/boards.ctl");
}

SimulatedDevice::SimulatedDevice(const TempDeviceRoot& root, const DevicePaths& paths,
                                 const std::vector<std::string>& env)
    : boards_({paths.boardSim, root.root()}, root.root() + "/boards.log", env),
      boardsUp_(waitForBoards(root)),
      controld_({paths.controld}, root.root() + "/controld.log", env) {}
