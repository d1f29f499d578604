// Starts the simulated boards (board_sim) and controld in a fresh device root
// and its own network namespace, and runs one scenario of the Python client,
// which speaks UDP to controld and scripts the boards through their control
// FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "device_root.h"
#include "netns.h"
#include "simulated_device.h"

namespace {

void runScenario(const std::string& name) {
  TempDeviceRoot root;
  int status = run_in_private_netns([&] {
    const std::string control = root.root() + "/dev/boards.ctl";
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH});
    const std::string& simLog = device.boardsLog();
    const std::string& log = device.controldLog();
    ASSERT_TRUE(device.boardsUp()) << device.boards().log();
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 scenarios.py " << name << " --log " << log << " --sim-log " << simLog
        << " --control " << control;
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    EXPECT_EQ(rc, 0) << "controld:\n" << device.controld().log() << "\nboards:\n" << device.boards().log();
  });
  EXPECT_EQ(status, 0);
}

TEST(BoardsSystem, ForwardedRequestsReachTheAddressedBoardAndCarryItsAnswer) { runScenario("forward"); }
TEST(BoardsSystem, PanelReportsAreNotifiedToBothLocalPorts) { runScenario("panel_reports"); }
TEST(BoardsSystem, MicrophoneNoticeGoesTo1001Only) { runScenario("mic_notice"); }
TEST(BoardsSystem, PanelCommandsFromAClient) { runScenario("panel_commands"); }
TEST(BoardsSystem, SilentBoardCosts3000msOnceThen20ms) { runScenario("silent_board"); }
TEST(BoardsSystem, SerialPort0CarriesCommandsAndThePanelLink) { runScenario("serial_shared"); }
TEST(BoardsSystem, ThePanelKeepsTheKeyLampsControldSends) { runScenario("key_lamps"); }

}  // namespace
