// A cold start of controld on the simulated board: board_sim plays the
// front-panel and audio boards and the Bluetooth module, controld runs under
// DEVICE_SIM in a fresh device root laid out as scripts/run lays it out, and
// the Python checker (audio_scenario.py) follows what crosses the wires.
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

pid_t start(const char* path, const std::string& arg, const std::string& log) {
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("DEVICE_SIM", "1", 1);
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

TEST(AudioSystem, ColdStartStatusBlockGainsAtSequenceKnobAndMicrophoneSwitch) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    ASSERT_EQ(system(("DEVICE_ROOT='" + root.root() + "' sh -c '. " + RUN_D + "/board_files.sh' >/dev/null").c_str()),
              0);
    const std::string simLog = root.root() + "/boards.log", log = root.root() + "/controld.log";
    pid_t sim = start(BOARD_SIM_PATH, root.root(), simLog);
    for (int i = 0; i < 500 && !root.exists("/dev/boards.ctl"); ++i) usleep(10000);
    ASSERT_TRUE(root.exists("/dev/ttyS8") && root.exists("/dev/ttyS3") && root.exists("/dev/ttyS5"))
        << readFile(simLog);
    pid_t controld = start(CONTROLD_PATH, "", log);
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 audio_scenario.py --log " << log << " --sim-log " << simLog
        << " --control " << root.root() << "/dev/boards.ctl --settings " << root.root() << "/usr/sddata";
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    stop(controld);
    stop(sim);
    EXPECT_EQ(rc, 0) << "controld:\n" << readFile(log).substr(0, 20000) << "\nboards:\n" << readFile(simLog);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
