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
#include "peer_process.h"

namespace {

TEST(AudioSystem, ColdStartStatusBlockGainsAtSequenceKnobAndMicrophoneSwitch) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    ASSERT_EQ(system(("DEVICE_ROOT='" + root.root() + "' sh -c '. " + RUN_D + "/board_files.sh' >/dev/null").c_str()),
              0);
    const std::string simLog = root.root() + "/boards.log", log = root.root() + "/controld.log";
    PeerProcess sim({BOARD_SIM_PATH, root.root()}, simLog, {"DEVICE_SIM=1"});
    for (int i = 0; i < 500 && !root.exists("/dev/boards.ctl"); ++i) usleep(10000);
    ASSERT_TRUE(root.exists("/dev/ttyS8") && root.exists("/dev/ttyS3") && root.exists("/dev/ttyS5"))
        << sim.log();
    PeerProcess controld({CONTROLD_PATH}, log, {"DEVICE_SIM=1"});
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 audio_scenario.py --log " << log << " --sim-log " << simLog
        << " --control " << root.root() << "/dev/boards.ctl --settings " << root.root() << "/usr/sddata";
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    EXPECT_EQ(rc, 0) << "controld:\n" << controld.log().substr(0, 20000) << "\nboards:\n" << sim.log();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
