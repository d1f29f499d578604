// controld run whole under DEVICE_SIM, in a fresh device root and its own
// network namespace, with its HDMI chip bridge served by the independent
// peer, then by the simulated chips. Power-on starts the chip driver: it must
// open each node once, reset the seven chips, build its ports and start
// their machines, with nothing misrouted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "bridge_processes.h"
#include "device_root.h"
#include "netns.h"

namespace {

// Serial port 0 on a pseudo-terminal, as the daemon expects at start.
int layOutSerial(const TempDeviceRoot& root) {
  const int pty = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  grantpt(pty);
  unlockpt(pty);
  EXPECT_EQ(symlink(ptsname(pty), root.prepare("/dev/ttyS8").c_str()), 0);
  return pty;
}

// What the daemon's log must show once the driver is up.
void expectDriverUp(const Process& controld) {
  // The last states the machines reach without a chip layer answering.
  ASSERT_TRUE(controld.waitFor("Port[6][5]: PlugTxEdid", 15000)) << controld.output();
  ASSERT_TRUE(controld.waitFor("Port[4][0]: PlugRxPullDownHpd", 5000)) << controld.output();
  const std::string log = controld.output();
  EXPECT_EQ(log.find("can't open gsv"), std::string::npos) << log;
  EXPECT_NE(log.find("    |> Audio/Video Software 20220713"), std::string::npos) << log;
  const int gpios[] = {103, 102, 98, 99, 111, 135, 134};
  size_t at = 0;
  for (int slot = 0; slot < 7; ++slot) {
    const std::string line = "gsv device[" + std::to_string(slot) + "] rst gpio=" + std::to_string(gpios[slot]);
    const size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found;
  }
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_NE(log.find("Port[" + std::to_string(slot) + "][0]: PlugRxReset"), std::string::npos) << slot;
}

void runOn(bool peer) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    setenv("DEVICE_SIM", "1", 1);
    const int pty = layOutSerial(root);
    Process bridge;
    ASSERT_TRUE(peer ? StartPeer(bridge, root.root()) : StartSim(bridge, root.root())) << bridge.output();
    Process controld;
    ASSERT_TRUE(controld.start({CONTROLD_PATH}, root.root() + "/controld.log"));
    expectDriverUp(controld);
    if (peer) {
      for (int gpio : {103, 102, 98, 99, 111, 135, 134})
        EXPECT_EQ(root.readFile("/sys/class/gpio/gpio" + std::to_string(gpio) + "/value"), "1\n") << gpio;
      controld.stop();
      const PeerSummary s = StopPeer(bridge, root.root());
      ASSERT_TRUE(s.read) << bridge.output();
      EXPECT_TRUE(s.hasNoViolations()) << s.json;
      for (const char* node : {"gsv0", "gsv1", "gsv2"}) EXPECT_EQ(s.accepted(node), 1) << node << s.json;
    } else {
      const std::string stats = SimQuery(root.root(), "stats");
      EXPECT_NE(stats.find("flagged 0\n"), std::string::npos) << stats;
      for (int n = 0; n < 3; ++n)
        EXPECT_NE(stats.find("gsv" + std::to_string(n) + " open 1 accepted 1"), std::string::npos) << stats;
      for (int c = 0; c < 7; ++c)
        EXPECT_NE(stats.find("chip " + std::to_string(c) + " resets 1 running"), std::string::npos) << stats;
      controld.stop();
      EXPECT_EQ(bridge.stop(), 0) << bridge.output();
    }
    close(pty);
  });
  EXPECT_EQ(status, 0);
}

TEST(HdmichipSystem, ControldBringsTheDriverUpOnTheBridgePeer) { runOn(true); }
TEST(HdmichipSystem, ControldBringsTheDriverUpOnTheSimulatedChips) { runOn(false); }

}  // namespace
