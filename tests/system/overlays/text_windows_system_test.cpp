// controld on the simulated board (DEVICE_SIM) in a fresh device root and a
// private network namespace; the protocol client drives the text-window
// command and reads the record files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "device_root.h"
#include "netns.h"
#include "spawn_program.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TextWindowsSystem, CommandA0DrivesTheWindowsAndTheirFiles) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string log = root.root() + "/controld.log";
    // Serial port 0 on a pseudo-terminal at its device path.
    const int pty = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(pty);
    unlockpt(pty);
    const std::string tty = root.prepare("/dev/ttyS8");
    ASSERT_EQ(symlink(ptsname(pty), tty.c_str()), 0);
    Child controld = Spawn({CONTROLD_PATH}).env({"DEVICE_SIM=1"}).outputTo(log).closeInChild(pty).start();
    const std::string cmd = std::string(KV_PYTHON) + " " + KV_SCENARIO + " " + root.root();
    EXPECT_EQ(WEXITSTATUS(system(cmd.c_str())), 0) << readAll(log).substr(0, 20000);
    controld.kill();
    close(pty);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
