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
#include "simulated_device.h"

namespace {

void runScenario(const std::string& name) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    root.writeFile("/dev/vendor_storage", "");  // the simulated storage, no items yet
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    const std::string& simLog = device.boardsLog();
    const std::string& log = device.controldLog();
    ASSERT_TRUE(device.boardsUp()) << device.boards().log();
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 command_groups.py " << name << " --log " << log << " --sim-log " << simLog;
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    const std::string daemonLog = device.controld().log();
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
