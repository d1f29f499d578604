// controld on the simulated board: the FPGA simulator (DEVICE_SIM) and the
// simulated boards on its serial ports (board_sim), in a fresh device root
// and a private network namespace, driven by the independent protocol client
// through the command groups (command_groups.py).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "device_root.h"
#include "netns.h"

namespace {

pid_t start(const char* path, const std::string& arg, const std::string& log, bool sim) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    if (sim) setenv("DEVICE_SIM", "1", 1);
    if (arg.empty())
      execl(path, path, static_cast<char*>(nullptr));
    else
      execl(path, path, arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void runScenario(const std::string& name) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string simLog = root.root() + "/boards.log", log = root.root() + "/controld.log";
    const pid_t sim = start(BOARD_SIM_PATH, root.root(), simLog, false);
    for (int i = 0; i < 500 && !root.exists("/dev/boards.ctl"); ++i) usleep(10000);
    ASSERT_TRUE(root.exists("/dev/ttyS8") && root.exists("/dev/ttyS3")) << readFile(simLog);
    root.writeFile("/dev/vendor_storage", "");  // the simulated storage, no items yet
    const pid_t controld = start(CONTROLD_PATH, "", log, true);
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 command_groups.py " << name << " --log " << log << " --sim-log " << simLog;
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    stop(controld);
    stop(sim);
    const std::string daemonLog = readFile(log);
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
