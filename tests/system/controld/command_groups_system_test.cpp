// controld on the simulated board: the FPGA simulator (DEVICE_SIM) and the
// simulated boards on its serial ports (board_sim), in a fresh device root
// and a private network namespace, driven by the independent protocol client
// through the command groups (command_groups.py).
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

void runScenario(const std::string& name) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string simLog = root.root() + "/boards.log", log = root.root() + "/controld.log";
    PeerProcess sim({BOARD_SIM_PATH, root.root()}, simLog);
    for (int i = 0; i < 500 && !root.exists("/dev/boards.ctl"); ++i) usleep(10000);
    ASSERT_TRUE(root.exists("/dev/ttyS8") && root.exists("/dev/ttyS3")) << sim.log();
    root.writeFile("/dev/vendor_storage", "");  // the simulated storage, no items yet
    PeerProcess controld({CONTROLD_PATH}, log, {"DEVICE_SIM=1"});
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 command_groups.py " << name << " --log " << log << " --sim-log " << simLog;
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    const std::string daemonLog = controld.log();
    EXPECT_EQ(rc, 0) << "controld (last part):\n"
                     << daemonLog.substr(daemonLog.size() > 30000 ? daemonLog.size() - 30000 : 0);
  });
  EXPECT_EQ(status, 0);
}

TEST(CommandGroupsSystem, VideoCommandsReachTheFpgaRegisters) { runScenario("cause_and_effect"); }
TEST(CommandGroupsSystem, SetsAnswerWithTheValueReadBack) { runScenario("set_then_get"); }
TEST(CommandGroupsSystem, DataBlocksRoundTripRandomRecords) { runScenario("blocks"); }
TEST(CommandGroupsSystem, LabelSerialKeyRegisterAndLayerBlocks) { runScenario("more_blocks"); }
TEST(CommandGroupsSystem, EveryGroupAnswersItsSubCommandsAsTabled) { runScenario("reply_kinds"); }
TEST(CommandGroupsSystem, BlocksAreFramedAndBadOnesRefused) { runScenario("framing"); }
TEST(CommandGroupsSystem, SystemGroupViewsPowerAndFan) { runScenario("system"); }

TEST(CommandGroupsSystem, AudioSetsAnswerWithTheValueReadBack) { runScenario("audio_set_then_get"); }
TEST(CommandGroupsSystem, BluetoothCommandsAnswerBeforeTheModuleIsDriven) { runScenario("bluetooth_order"); }

}  // namespace
