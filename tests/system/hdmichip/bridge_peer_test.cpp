// The driver's transport, in this process, against the independent bridge
// peer and against the simulated chips: every request must meet the wire
// contract and reach the chip its slot names, and what is written reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "av_hal.h"
#include "bridge_processes.h"
#include "device_root.h"
#include "gsv.h"
#include "gsv_transport.h"
#include "systick_clock.h"

namespace {

// Slots in an order that re-selects paths, repeats a slot and crosses nodes.
const uint8_t kOrder[] = {2, 0, 2, 4, 1, 4, 4, 3, 5, 6, 5, 0, 1, 3, 6};

uint8_t valueOf(int i, uint8_t slot) { return uint8_t(0x30 + i * 7 + slot); }

// Runs the request sequence on freshly opened nodes with every chip out of
// reset (the driver's own start-up traffic is the whole-daemon test's); the
// number of requests it sent.
int exercise() {
  EXPECT_EQ(GsvTransport_OpenNodes(), 0);
  for (const GsvSlot& s : kGsvSlotTable) EXPECT_EQ(Gsv_GpioWrite(s.resetGpio, 1), 0);
  int requests = 0;
  for (int i = 0; i < int(sizeof kOrder); ++i) {
    const uint8_t slot = kOrder[i];
    const uint32_t address = GsvAddressWord(slot, uint8_t(0x20 + i));
    EXPECT_EQ(Gsv_WriteReg(address, uint8_t(0x40 + slot), valueOf(i, slot)), 0) << int(slot);
    EXPECT_EQ(Gsv_ReadReg(address, uint8_t(0x40 + slot)), valueOf(i, slot)) << int(slot);
    requests += 2;
  }
  // An EDID-sized write and the largest read.
  std::vector<uint8_t> edid(256), back(1024, 0xEE);
  for (int i = 0; i < 256; ++i) edid[size_t(i)] = uint8_t(i * 3);
  EXPECT_EQ(Gsv_I2cWrite(GsvAddressWord(3, 0x10), 0x00, edid.data(), 256), 0);
  EXPECT_EQ(Gsv_I2cRead(GsvAddressWord(3, 0x10), 0x00, back.data(), 256), 0);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 256), edid);
  EXPECT_EQ(Gsv_I2cRead(GsvAddressWord(6, 0x71), 0x00, back.data(), 1024), 0);
  requests += 3;
  // Refused before anything is sent.
  EXPECT_EQ(Gsv_WriteReg(7u << 24 | 0x1B000u, 0, 1), -1);
  EXPECT_EQ(Gsv_I2cWrite(GsvAddressWord(3, 0x10), 0x00, back.data(), 1017), -1);
  return requests;
}

class BridgePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DEVICE_SIM", "1", 1);
    AvCoreSetPrinter([](const char*) {});
    GsvTransport_CloseNodes();
  }
  void TearDown() override {
    GsvTransport_CloseNodes();
    AvCoreSetPrinter(nullptr);
    unsetenv("DEVICE_SIM");
  }
  VirtualClock clock_;
  TempDeviceRoot root_;
};

TEST_F(BridgePeer, EveryRequestMeetsTheWireContractAndReachesItsChip) {
  Process peer;
  ASSERT_TRUE(StartPeer(peer, root_.root())) << peer.output();
  const int sent = exercise();
  GsvTransport_CloseNodes();
  const PeerSummary s = StopPeer(peer, root_.root());
  ASSERT_TRUE(s.read) << peer.output();
  EXPECT_TRUE(s.hasNoViolations()) << s.json;
  EXPECT_EQ(s.accepted("gsv0") + s.accepted("gsv1") + s.accepted("gsv2"), 3) << s.json;
  EXPECT_EQ(s.requests("gsv0") + s.requests("gsv1") + s.requests("gsv2"), sent) << s.json;
  // The peer's register file holds each value at its chip, page and register.
  std::ifstream regs(root_.root() + "/bridge.regs", std::ios::binary);
  for (int i = 0; i < int(sizeof kOrder); ++i) {
    const uint8_t slot = kOrder[i];
    regs.seekg(std::streamoff(slot) * 65536 + (0x20 + i) * 256 + 0x40 + slot);
    EXPECT_EQ(regs.get(), valueOf(i, slot)) << int(slot);
  }
}

TEST_F(BridgePeer, TheSimulatedChipsTakeTheSameRequestsUnflagged) {
  Process sim;
  ASSERT_TRUE(StartSim(sim, root_.root())) << sim.output();
  const int sent = exercise();
  const std::string stats = SimQuery(root_.root(), "stats");
  EXPECT_NE(stats.find("requests " + std::to_string(sent) + "\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("flagged 0\n"), std::string::npos) << stats;
  for (int c = 0; c < 7; ++c)
    EXPECT_NE(stats.find("chip " + std::to_string(c) + " resets 1 running"), std::string::npos) << stats;
  GsvTransport_CloseNodes();
  EXPECT_EQ(sim.stop(), 0) << sim.output();
}

}  // namespace
