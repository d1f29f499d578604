// Starts controld in a fresh device root and its own network namespace, with
// serial port 0 on a pseudo-terminal at its device path, and runs one
// scenario of the Python client against it.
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
#include "spawn_program.h"

namespace {

class Controld {
 public:
  explicit Controld(const TempDeviceRoot& root) : log_(root.root() + "/controld.log") {
    // Serial port 0: the daemon opens the terminal side at its device path.
    pty_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(pty_);
    unlockpt(pty_);
    tty_ = root.prepare("/dev/ttyS8");
    symlink(ptsname(pty_), tty_.c_str());
    // The simulated FPGA, so that takes and register reads complete.
    child_ = Spawn({CONTROLD_PATH}).env({"DEVICE_SIM=1"}).outputTo(log_).closeInChild(pty_).start();
  }
  ~Controld() {
    child_.kill();
    close(pty_);
  }
  // Runs a scenario of the Python client; its exit status.
  int scenario(const std::string& name) const {
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 scenarios.py " << name << " --log " << log_ << " --pty-fd " << pty_
        << " --tty " << tty_;
    return WEXITSTATUS(system(cmd.str().c_str()));
  }
  Child& process() { return child_; }
  std::string log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string log_;
  std::string tty_;
  int pty_ = -1;
  Child child_;
};

void runScenario(const std::string& name) {
  TempDeviceRoot root;
  int status = run_in_private_netns([&] {
    // A sender from outside the loopback's 127/8, for the copy rules.
    ASSERT_EQ(system("ip addr add 192.168.0.10/32 dev lo"), 0);
    Controld controld(root);
    EXPECT_EQ(controld.scenario(name), 0) << controld.log();
  });
  EXPECT_EQ(status, 0);
}

TEST(ControldSystem, RepliesAreCopiedToTheLocalPortsThatDidNotAsk) { runScenario("mirror_matrix"); }
TEST(ControldSystem, SixthClientTakesTheLeastRecentlyActiveChannel) { runScenario("six_clients"); }
TEST(ControldSystem, FramesAreAssembledCheckedAndAnswered) { runScenario("frames"); }
TEST(ControldSystem, EveryCommandByteGetsItsKindOfReply) { runScenario("command_sweep"); }
TEST(ControldSystem, SerialPort0IsRaw115200AndAnsweredWithoutCopies) { runScenario("serial"); }

TEST(ControldSystem, SegvPrintsABacktraceAndTheProcessDiesByTheSignal) {
  TempDeviceRoot root;
  int status = run_in_private_netns([&] {
    Controld controld(root);
    for (int i = 0; i < 200 && controld.log().find("uart_receive_fun 0") == std::string::npos; ++i) usleep(10000);
    ASSERT_TRUE(controld.process().signal(SIGSEGV));
    const int st = controld.process().wait();
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGSEGV) << st;
    const std::string log = controld.log();
    EXPECT_NE(log.find("[signal_handler_for_segv:"), std::string::npos) << log;
    EXPECT_NE(log.find("] backtrace() returned "), std::string::npos) << log;
    EXPECT_NE(log.find(" addresses  [00] "), std::string::npos) << log;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
