// controld run whole under DEVICE_SIM, in a fresh device root and its own
// network namespace, with its HDMI chip bridge served by the independent
// peer, then by the simulated chips. Power-on starts the chip driver: it must
// open each node once, reset the seven chips, build its ports and start
// their machines, with nothing misrouted; on the simulated chips its inputs
// then lock and offer the EDID (read back by edid-decode) and its outputs
// transmit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "bridge_processes.h"
#include "device_root.h"
#include "edid_decode.h"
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

// On the simulated chips (inputs 0-3 carry 1080p60 RGB, input 4 nothing):
// the inputs lock, keep their direct route and offer the EDID, which each
// source read; the outputs reach Stable with the daemon's VIC in their AVI.
void expectSignalsUp(const Process& controld, const TempDeviceRoot& root) {
  for (int slot = 0; slot < 4; ++slot)
    ASSERT_TRUE(controld.waitFor("Port[" + std::to_string(slot) + "][0]: PlugRxStable", 20000)) << controld.output();
  ASSERT_TRUE(controld.waitFor("Port[5][5]: PlugTxStable", 20000)) << controld.output();
  ASSERT_TRUE(controld.waitFor("Port[6][5]: PlugTxStable", 20000)) << controld.output();
  const std::string log = controld.output();
  EXPECT_EQ(log.find("Port[4][0]: PlugRxStable"), std::string::npos);
  EXPECT_EQ(log.find("New Route:"), std::string::npos) << "RGB sources keep the direct route";
  std::vector<uint8_t> first;
  for (int n = 0; n < 4; ++n) {
    const std::string bytes = root.readFile("/sim/hdmichip/input" + std::to_string(n) + ".edid");
    ASSERT_EQ(bytes.size(), 256u) << n;
    const std::vector<uint8_t> edid(bytes.begin(), bytes.end());
    if (n == 0) {
      first = edid;
      ExpectOfferedEdidFields(EdidDecode(edid));
    } else {
      EXPECT_EQ(edid, first) << n;
    }
  }
  EXPECT_FALSE(root.exists("/sim/hdmichip/input4.edid"));
  const std::string stats = SimQuery(root.root(), "stats");
  for (int n = 0; n < 4; ++n)
    EXPECT_NE(stats.find("input " + std::to_string(n) + " edid-reads 1 bytes 256"), std::string::npos) << stats;
  const std::string outputs = SimQuery(root.root(), "outputs");
  for (int n = 0; n < 2; ++n) {
    const std::string head = "output " + std::to_string(n) + " tmds 1 scrambling 0 ";
    const size_t at = outputs.find(head);
    ASSERT_NE(at, std::string::npos) << outputs;
    const std::string line = outputs.substr(at, outputs.find('\n', at) - at);
    EXPECT_NE(line.find(" avi 82020D"), std::string::npos) << line;
    EXPECT_NE(line.find(" vic 16 "), std::string::npos) << line;  // the daemon's 1080p60 output format
    EXPECT_NE(line.find(" n 6144"), std::string::npos) << line;
  }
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
      expectSignalsUp(controld, root);
      controld.stop();
      EXPECT_EQ(bridge.stop(), 0) << bridge.output();
    }
    close(pty);
  });
  EXPECT_EQ(status, 0);
}

TEST(HdmichipSystem, ControldBringsTheDriverUpOnTheBridgePeer) { runOn(true); }
TEST(HdmichipSystem, ControldBringsTheDriverUpOnTheSimulatedChips) { runOn(false); }

// The simulated chips end in order on each stop signal a service manager or
// a terminal sends (Ctrl-C, Ctrl-\, a closed terminal): their counts
// printed, status 0.
class SimulatedChipsStop : public ::testing::TestWithParam<int> {};

TEST_P(SimulatedChipsStop, EndsInOrder) {
  TempDeviceRoot root;
  Process sim;
  ASSERT_TRUE(StartSim(sim, root.root())) << sim.output();
  EXPECT_EQ(sim.stop(GetParam()), 0) << sim.output();
  EXPECT_NE(sim.output().find("requests 0\n"), std::string::npos) << sim.output();
}

INSTANTIATE_TEST_SUITE_P(Signals, SimulatedChipsStop, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
