/*
 * Starts the simulated boards, polls up to 500 times 10 ms for their control file, then starts
 * controld whatever the outcome; boardsUp_ keeps the result for the test to check.
 */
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
    : boardsLog_(root.root() + "/boards.log"),
      controldLog_(root.root() + "/controld.log"),
      boards_({paths.boardSim, root.root()}, boardsLog_, env),
      boardsUp_(waitForBoards(root)),
      controld_({paths.controld}, controldLog_, env) {}
