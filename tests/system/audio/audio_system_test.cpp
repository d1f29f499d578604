// A cold start of controld on the simulated board: board_sim plays the
// front-panel and audio boards and the Bluetooth module, controld runs under
// DEVICE_SIM in a fresh device root laid out as scripts/run lays it out, and
// the Python checker (audio_scenario.py) follows what crosses the wires.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "device_root.h"
#include "netns.h"
#include "simulated_device.h"

namespace {

TEST(AudioSystem, ColdStartStatusBlockGainsAtSequenceKnobAndMicrophoneSwitch) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    ASSERT_EQ(system(("DEVICE_ROOT='" + root.root() + "' sh -c '. " + RUN_D + "/board_files.sh' >/dev/null").c_str()),
              0);
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    const std::string& simLog = device.boardsLog();
    const std::string& log = device.controldLog();
    ASSERT_TRUE(device.boardsUp()) << device.boards().log();
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 audio_scenario.py --log " << log << " --sim-log " << simLog
        << " --control " << root.root() << "/dev/boards.ctl --settings " << root.root() << "/usr/sddata";
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    EXPECT_EQ(rc, 0) << "controld:\n"
                     << device.controld().log().substr(0, 20000) << "\nboards:\n"
                     << device.boards().log();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
