// The bridge transport against the simulated chips: the bytes on the bridge,
// the GPIO levels before them, failures and the node lifecycle; each on the
// node sockets and through the in-process port alike.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "driver_fixture.h"
#include "gsv.h"
#include "gsv_transport.h"
#include "hdmichip_port.h"
#include "hdmichip_sim.h"

namespace {

// Runs the driver's real Gsv_ calls against simulated chips and judges them by the simulator's
// event log, its registers and the captured output. SetUp connects the two either through socket
// nodes under a temporary root or through a port in this process; BothWays repeats a test for
// both. start() powers the driver on and then clears the log and the output, so a test that uses
// it sees only its own traffic. Tests of the power-on itself call Gsv_Init directly. Time the
// driver sleeps is read from a virtual clock.
class Transport : public ::testing::Test {
 protected:
  // The simulated chips reached in this process instead of on their sockets.
  virtual bool inProcess() const { return false; }
  // The order follows the dependencies: the simulator needs the root's path, and the port needs
  // the simulator.
  void SetUp() override {
    setenv("DEVICE_SIM", "1", 1);
    clock_ = std::make_unique<VirtualClock>();
    root_ = std::make_unique<TempDeviceRoot>();
    sim_ = std::make_unique<HdmiChipSim>(root_->root());
    if (inProcess()) {
      port_ = std::make_unique<HdmiChipSimPort>(*sim_);
      GsvTransport_UsePort(port_.get());
    } else {
      ASSERT_TRUE(sim_->start());
      // The driver keeps its nodes open across Gsv_Init calls. Closing them here makes the next
      // Gsv_Init connect to this test's simulator and not reuse descriptors from an earlier one.
      GsvTransport_CloseNodes();
    }
    out_ = std::make_unique<CapturedOutput>();
  }
  // The driver lets go of the port before the port is destroyed, and the port goes before the
  // simulator it refers to. The temporary root outlives the simulator that was built on it.
  void TearDown() override {
    GsvTransport_UsePort(nullptr);
    port_.reset();
    sim_.reset();
    out_.reset();
    root_.reset();
    clock_.reset();
    unsetenv("DEVICE_SIM");
  }
  void start() {
    ASSERT_EQ(Gsv_Init(), 0);
    // Wait until the simulator has taken the connections and the reset
    // pulses (the last chip out of reset).
    ASSERT_TRUE(eventually([&] {
      // Chip 6 is the last to be reset, so its count stands for all seven. Without this wait, late
      // reset events could land in the log after it is cleared.
      return sim_->resetCount(6) >= 1 && sim_->connections(0) == 1 && sim_->connections(1) == 1 &&
             sim_->connections(2) == 1;
    }));
    sim_->clearEvents();
    out_->clear();
  }
  // The simulator's log since the last clear, as text lines.
  std::vector<std::string> log() {
    std::vector<std::string> lines;
    for (const auto& e : sim_->events()) lines.push_back(e.text());
    return lines;
  }
  template <typename P>
  static bool eventually(P pred) {
    // Tries 500 times, 2 ms apart, so a condition that never comes true costs about a second
    // before the last try decides.
    for (int i = 0; i < 500; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
  }
  // The count includes the "." and ".." entries and the descriptor opendir itself uses, so only
  // the difference between two calls means anything.
  static int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++n;
      closedir(d);
    }
    return n;
  }

  std::unique_ptr<VirtualClock> clock_;
  std::unique_ptr<TempDeviceRoot> root_;
  std::unique_ptr<HdmiChipSim> sim_;
  std::unique_ptr<HdmiChipSimPort> port_;
  std::unique_ptr<CapturedOutput> out_;
};

class BothWays : public Transport, public ::testing::WithParamInterface<bool> {
 protected:
  bool inProcess() const override { return GetParam(); }
};
// The parameter is the answer of inProcess(), and the lambda puts the way used into the test's
// name.
INSTANTIATE_TEST_SUITE_P(Transport, BothWays, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InProcess" : "Sockets"; });

TEST_P(BothWays, WriteToSlot4SelectsItsPathThenSendsTheHeadAndData) {
  start();
  const uint64_t slept = clock_->sleptUs();
  const uint8_t data[3] = {0x11, 0x22, 0x33};
  EXPECT_EQ(Gsv_I2cWrite(GsvAddressWord(4, 0x27), 0x0C, data, 3), 0);
  // In the request, 0C270000 begins with register 0C and page 27, 0300 is the length 3 with its
  // low byte first, and 04 is the slot. The path lines are set before anything is sent.
  EXPECT_EQ(log(), (std::vector<std::string>{"gpio 104=1", "gpio 105=1", "gpio 112=0",
                                             "gsv1 00 B0000000 0C270000 0300 04 01 112233 -> chip 4"}));
  EXPECT_EQ(clock_->sleptUs() - slept, 150u);  // 100 us after 104, 50 us after 105
  EXPECT_EQ(sim_->reg(4, 0x27, 0x0C), 0x11);
  // The data goes to consecutive registers from 0x0C, so the third byte lands in 0x0E.
  EXPECT_EQ(sim_->reg(4, 0x27, 0x0E), 0x33);
}

TEST_P(BothWays, AnotherSlotSelectsAgainAndTheSameSlotOnce) {
  start();
  sim_->setReg(2, 0x40, 0x10, 0x5A);
  EXPECT_EQ(Gsv_ReadReg(GsvAddressWord(2, 0x40), 0x10), 0x5A);
  EXPECT_EQ(Gsv_WriteReg(GsvAddressWord(0, 0x00), 0xBB, 0x01), 0);
  EXPECT_EQ(Gsv_WriteReg(GsvAddressWord(0, 0x00), 0xBC, 0x02), 0);
  // The second write to slot 0 follows the first with no gpio lines between them, because the path
  // is already selected.
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "gpio 101=1", "gpio 100=0", "gsv0 01 B0000000 10400000 0100 02 01 -> chip 2", "gpio 104=1",
                       "gpio 105=0", "gpio 112=1", "gsv1 00 B0000000 BB000000 0100 00 01 01 -> chip 0",
                       "gsv1 00 B0000000 BC000000 0100 00 01 02 -> chip 0"}));
  EXPECT_EQ(sim_->flaggedCount(), 0u);
}

TEST_P(BothWays, EverySlotReachesItsOwnChip) {
  start();
  // All slots are written before any is checked, each with its own value (slot 4 gets 5), so a
  // write that reached the wrong chip would show.
  for (uint8_t slot = 0; slot < 7; ++slot) ASSERT_EQ(Gsv_WriteReg(GsvAddressWord(slot, 0x40), 0x10, slot + 1), 0);
  for (uint8_t slot = 0; slot < 7; ++slot) {
    EXPECT_EQ(sim_->reg(slot, 0x40, 0x10), slot + 1);
    EXPECT_EQ(Gsv_ReadReg(GsvAddressWord(slot, 0x40), 0x10), slot + 1);
  }
  EXPECT_EQ(sim_->flaggedCount(), 0u);
}

TEST_P(BothWays, SlotOutsideTheBoardIsRefusedWithoutSendingAnything) {
  start();
  // The slot is the top byte of the address word. 7 is the first value past the last slot, 6.
  EXPECT_EQ(Gsv_WriteReg(7u << 24 | 0x1B000u, 0x00, 1), -1);
  uint8_t b[2] = {0xAA, 0xAA};
  EXPECT_EQ(Gsv_I2cRead(0xFFu << 24 | 0x1B000u, 0x00, b, 2), -1);
  // A refused read still clears the caller's buffer, which held 0xAA before.
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(out_->count("yelb valid index"), 2);
  EXPECT_TRUE(log().empty());
}

TEST_P(BothWays, FailedReadsLeaveZerosReportFailureAndAreLoggedOnceASecond) {
  start();
  clock_->advanceMs(2000);             // earlier tests' reports are long past
  ASSERT_EQ(Gsv_GpioWrite(99, 0), 0);  // slot 3 held in reset: the bridge read fails
  uint8_t b[4];
  for (int i = 0; i < 5; ++i) {
    // Refilled on every pass, so the zeros must come from this very call and not from the one
    // before.
    memset(b, 0xAA, sizeof b);
    EXPECT_EQ(Gsv_I2cRead(GsvAddressWord(3, 0x20), 0x00, b, 4), -1);
    EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0);
  }
  EXPECT_EQ(Gsv_WriteReg(GsvAddressWord(3, 0x20), 0x00, 1), -1);
  EXPECT_EQ(out_->countContaining("gsv read failed"), 1);
  clock_->advanceMs(1000);
  EXPECT_EQ(Gsv_ReadReg(GsvAddressWord(3, 0x20), 0x00), 0);
  EXPECT_EQ(out_->countContaining("gsv read failed"), 2);
  EXPECT_EQ(out_->countContaining("(5 more since the last report)"), 1);  // four reads and the write
  // A masked field write over a failed read writes nothing.
  ASSERT_EQ(Gsv_GpioWrite(99, 1), 0);
  EXPECT_EQ(Gsv_WriteReg(GsvAddressWord(3, 0x20), 0x00, 0xF0), 0);
  ASSERT_EQ(Gsv_GpioWrite(99, 0), 0);
  ASSERT_EQ(Gsv_GpioWrite(99, 1), 0);  // a reset pulse: registers back to 0
  EXPECT_EQ(Gsv_ReadReg(GsvAddressWord(3, 0x20), 0x00), 0);
}

TEST_P(BothWays, TransfersLongerThanTheBridgeTakesAreRefusedUnsent) {
  start();
  std::vector<uint8_t> big(2048, 0x5A);
  // The buffer is larger than either request, so the bytes past the asked length can be checked
  // too. For reads the limit is pinned from both sides: 1025 is refused here and 1024 passes
  // below.
  EXPECT_EQ(Gsv_I2cWrite(GsvAddressWord(5, 0x10), 0, big.data(), 1017), -1);
  EXPECT_EQ(Gsv_I2cRead(GsvAddressWord(5, 0x10), 0, big.data(), 1025), -1);
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[1024], 0);
  EXPECT_EQ(big[1025], 0x5A);  // nothing past the asked length touched
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(Gsv_I2cWrite(GsvAddressWord(5, 0x10), 0, big.data(), 256), 0);  // the largest real transfer
  EXPECT_EQ(Gsv_I2cRead(GsvAddressWord(5, 0x10), 0, big.data(), 1024), 0);
  EXPECT_EQ(sim_->flaggedCount(), 0u);
}

TEST_P(BothWays, StartResetsEveryChipAndOpensEachNodeOnceForTheProcess) {
  // Not start(), which would clear the reset lines and events this test examines.
  ASSERT_EQ(Gsv_Init(), 0);
  const char* const expected[] = {"gsv device[0] rst gpio=103", "gsv device[1] rst gpio=102",
                                  "gsv device[2] rst gpio=98",  "gsv device[3] rst gpio=99",
                                  "gsv device[4] rst gpio=111", "gsv device[5] rst gpio=135",
                                  "gsv device[6] rst gpio=134"};
  std::vector<std::string> resets;
  for (const std::string& l : out_->lines())
    if (l.rfind("gsv device[", 0) == 0) resets.push_back(l);
  EXPECT_EQ(resets, std::vector<std::string>(std::begin(expected), std::end(expected)));
  ASSERT_TRUE(eventually([&] { return sim_->resetCount(6) == 1; }));
  for (int c = 0; c < 7; ++c) EXPECT_EQ(sim_->resetCount(c), 1) << c;
  // Each reset line went low once, then high once.
  for (int g : {103, 102, 98, 99, 111, 135, 134}) {
    std::vector<std::string> seen;
    for (const std::string& l : log())
      if (l.rfind("gpio " + std::to_string(g) + "=", 0) == 0) seen.push_back(l);
    EXPECT_EQ(seen, (std::vector<std::string>{"gpio " + std::to_string(g) + "=0", "gpio " + std::to_string(g) + "=1"}));
  }

  // The second power-on pulses the resets again but keeps the connections: the reset count goes to
  // 2 while the accepted connections stay at 1.
  ASSERT_EQ(Gsv_Init(), 0);  // a second power-on
  ASSERT_TRUE(eventually([&] { return sim_->resetCount(6) == 2; }));
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(sim_->acceptedConnections(n), 1) << n;
    EXPECT_EQ(sim_->connections(n), 1) << n;
  }
}

TEST_F(Transport, MissingSocketNodeStopsTheStartClosesWhatItOpenedAndIsRetriedNextTime) {
  unlink((root_->root() + "/dev/gsv1").c_str());
  // Taken after SetUp, so the simulator's own descriptors are in both counts and only one left
  // open by the failed start would make a difference.
  const int before = openDescriptors();
  EXPECT_EQ(Gsv_Init(), -1);
  EXPECT_EQ(out_->count("can't open gsv, fd: -1"), 1);
  // The simulator may notice the close a little later, so this waits for node 0 to have been
  // accepted once and dropped again.
  ASSERT_TRUE(eventually([&] { return sim_->acceptedConnections(0) == 1 && sim_->connections(0) == 0; }));
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(sim_->acceptedConnections(2), 0);  // never tried after gsv1 failed
  for (const auto& e : sim_->events()) EXPECT_NE(e.kind, HdmiChipSim::Event::Gpio) << "no chip is reset";
  EXPECT_EQ(Gsv_GetRxFormatCode(0), 127);
  EXPECT_EQ(Gsv_GetRxHtotal(0), 0);
  Gsv_PollStep();  // a driver that is not running does nothing
  EXPECT_EQ(sim_->requestCount(), 0u);

  // A plain file can be opened but makes no connection, so only nodes 0 and 2 are checked below.
  // Node 0 reaches 2 accepted connections, one from each start, and node 2 its first.
  root_->writeFile("/dev/gsv1", "");  // the node is back (a plain node here)
  EXPECT_EQ(Gsv_Init(), 0);
  EXPECT_TRUE(eventually([&] { return sim_->acceptedConnections(0) == 2 && sim_->acceptedConnections(2) == 1; }));
  EXPECT_EQ(out_->count("can't open gsv, fd: -1"), 1);
}

}  // namespace
