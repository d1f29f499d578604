// The simulated chips spoken to as a bridge client would: raw request
// messages on the node sockets and GPIO levels written into the files.
#include "hdmichip_sim.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hdmichip_control.h"

namespace {

// Drives the simulated chips from outside, with raw messages on the three node sockets and levels
// written to the GPIO files, and checks them through the answers and the simulator's own
// observers. The usual order is to release the reset lines, set a slot's path levels, then send
// requests, because a chip in reset or off the path refuses them. Tests of a signal also raise
// hot-plug and spend status polls, since the source advances by polls and not by time. The last
// tests skip the sockets and exercise the command parser, the event log and the command FIFO
// directly.
class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = (std::filesystem::temp_directory_path() / "kv-hdmisim-XXXXXX").string();
    // mkdtemp replaces the X's in place, so root_ holds the real directory name from here on.
    ASSERT_NE(mkdtemp(root_.data()), nullptr);
    sim_ = std::make_unique<HdmiChipSim>(root_);
    // Must come before the connects below, because start() creates the sockets they reach.
    ASSERT_TRUE(sim_->start());
    for (int n = 0; n < 3; ++n) {
      fd_[n] = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      const std::string path = root_ + "/dev/gsv" + std::to_string(n);
      snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
      ASSERT_EQ(connect(fd_[n], reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
    }
  }
  void TearDown() override {
    // Runs even when SetUp stopped at a failed assertion, so descriptors still at -1 are skipped.
    for (int fd : fd_)
      if (fd >= 0) close(fd);
    // The simulator goes before its directory, as it serves sockets and files inside it.
    sim_.reset();
    std::filesystem::remove_all(root_);
  }

  void gpio(int n, int level) {
    // The temporary stream closes at the end of the statement, which flushes the level out.
    // Nothing confirms its arrival, so the tests count on the simulator applying a level before it
    // handles a request sent afterwards.
    std::ofstream(root_ + "/sys/class/gpio/gpio" + std::to_string(n) + "/value") << level << "\n";
  }
  void releaseResets() {
    // start() leaves every line low, which holds the chips in reset; without this step each
    // request would be refused.
    for (int g : {103, 102, 98, 99, 111, 135, 134}) gpio(g, 1);
  }
  // The board's path levels of each slot: node and (gpio, level) pairs.
  void select(int slot) {
    // Slots 0, 1 and 4 share one group of three lines, 2 and 3 a pair, 5 and 6 another pair. Lines
    // change one at a time, so the path may pass through other combinations on the way; no request
    // may be sent until the last one is set.
    switch (slot) {
      case 0:
        gpio(104, 1), gpio(105, 0), gpio(112, 1);
        break;
      case 1:
        gpio(104, 0), gpio(105, 1), gpio(112, 1);
        break;
      case 2:
        gpio(101, 1), gpio(100, 0);
        break;
      case 3:
        gpio(101, 0), gpio(100, 1);
        break;
      case 4:
        gpio(104, 1), gpio(105, 1), gpio(112, 0);
        break;
      case 5:
        gpio(136, 1), gpio(137, 0);
        break;
      case 6:
        gpio(136, 0), gpio(137, 1);
        break;
    }
  }
  static int nodeOf(int slot) { return slot == 2 || slot == 3 ? 0 : slot >= 5 ? 2 : 1; }

  static std::vector<uint8_t> head(uint8_t dir, uint8_t slot, uint8_t page, uint8_t reg, uint16_t len) {
    // Little-endian fields: the I2C address fills bytes 1-4, the register address bytes 5-8 with
    // the page as its second byte, the length bytes 9-10. Page 0x27, register 0x0C thus goes out
    // as 0C 27 00 00.
    return {dir, 0xB0, 0, 0, 0, reg, page, 0, 0, uint8_t(len), uint8_t(len >> 8), slot, 1};
  }
  int32_t write(int node, uint8_t slot, uint8_t page, uint8_t reg, std::vector<uint8_t> data) {
    std::vector<uint8_t> m = head(0, slot, page, reg, uint16_t(data.size()));
    m.insert(m.end(), data.begin(), data.end());
    return sendWrite(node, m);
  }
  // Takes the whole message, so a test can also send a head that write() would not build.
  int32_t sendWrite(int node, const std::vector<uint8_t>& m) {
    EXPECT_EQ(send(fd_[node], m.data(), m.size(), 0), ssize_t(m.size()));
    // Larger than the four bytes expected, so that an overlong answer shows in the received size
    // instead of being cut to fit.
    uint8_t a[8];
    EXPECT_EQ(recv(fd_[node], a, sizeof a, 0), 4);
    // Assembled unsigned, then converted, to bring negative results back: FA FF FF FF becomes -6,
    // which is -ENXIO.
    return int32_t(uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 | uint32_t(a[3]) << 24);
  }
  std::vector<uint8_t> read(int node, uint8_t slot, uint8_t page, uint8_t reg, uint16_t len) {
    std::vector<uint8_t> m = head(1, slot, page, reg, len);
    EXPECT_EQ(send(fd_[node], m.data(), m.size(), 0), 13);
    std::vector<uint8_t> out(2048);
    const ssize_t n = recv(fd_[node], out.data(), out.size(), 0);
    // A refused read is answered by an empty message, so it ends as an empty vector, the same as a
    // receive error.
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
  }
  uint8_t read1(int slot, uint8_t page, uint8_t reg) {
    auto v = read(nodeOf(slot), uint8_t(slot), page, reg, 1);
    // 0xEE stands for a refused read, so a plain comparison with 0 fails rather than passing by
    // accident.
    return v.empty() ? 0xEE : v[0];
  }
  uint16_t read16(int slot, uint8_t page, uint8_t reg, uint8_t firstMask) {
    auto v = read(nodeOf(slot), uint8_t(slot), page, reg, 2);
    // The high byte comes first, and firstMask strips the flags that share it: 07 80 gives 1920.
    // The masks in use leave at most 14 bits, so 0xFFFF for a short answer can't be mistaken for a
    // value.
    return v.size() == 2 ? uint16_t((v[0] & firstMask) << 8 | v[1]) : 0xFFFF;
  }
  // The receiver's status poll reads +5V at 03:10; hot-plug high is 00:BB bit 0.
  void statusPolls(int slot, int n) {
    for (int i = 0; i < n; ++i) read1(slot, 0x03, 0x10);
  }

  std::string root_;
  std::unique_ptr<HdmiChipSim> sim_;
  int fd_[3] = {-1, -1, -1};
};

TEST_F(SimFixture, EachSlotsPathReachesItsChipAndNoOther) {
  releaseResets();
  for (int slot = 0; slot < 7; ++slot) {
    select(slot);
    // 14 is the 13-byte head plus one data byte. Each slot writes a different value to the same
    // register, so a write landing in the wrong chip shows up below.
    EXPECT_EQ(write(nodeOf(slot), uint8_t(slot), 0x27, 0x0C, {uint8_t(0x40 + slot)}), 14) << slot;
  }
  // Read back only after all the writes, and directly from the chips, so a later write that
  // overwrote an earlier chip is caught too.
  for (int chip = 0; chip < 7; ++chip) EXPECT_EQ(sim_->reg(chip, 0x27, 0x0C), 0x40 + chip) << chip;
  EXPECT_EQ(sim_->flaggedCount(), 0u);
  EXPECT_EQ(sim_->requestCount(), 7u);
}

TEST_F(SimFixture, SlotThatIsNotThePathsChipIsFlaggedAndReachesThePathsChip) {
  releaseResets();
  select(0);
  // Slots 4 and 0 hang on the same node, so only the path levels decide between them; the request
  // is flagged yet still carried out.
  EXPECT_EQ(write(1, 4, 0x40, 0x00, {0xAB}), 14);
  EXPECT_EQ(sim_->reg(0, 0x40, 0x00), 0xAB);
  EXPECT_EQ(sim_->reg(4, 0x40, 0x00), 0);
  ASSERT_EQ(sim_->flaggedCount(), 1u);
  EXPECT_NE(sim_->events().back().flag.find("slot 4 but the path selects chip 0"), std::string::npos);
}

TEST_F(SimFixture, LevelsThatPickNoChipAreRefusedAndFlagged) {
  releaseResets();
  gpio(104, 1), gpio(105, 1), gpio(112, 1);  // no chip of gsv1 answers to these
  EXPECT_EQ(write(1, 0, 0x00, 0x01, {1}), -ENXIO);
  EXPECT_TRUE(read(1, 0, 0x00, 0x01, 1).empty());
  // One flag for the write and one for the read, counted before the node 0 request below. That
  // node's own lines, 100 and 101, are still low from the start.
  EXPECT_EQ(sim_->flaggedCount(), 2u);
  // The same levels mean nothing on another node either.
  EXPECT_EQ(write(0, 2, 0x00, 0x01, {1}), -ENXIO);
}

TEST_F(SimFixture, MalformedHeadsAreRefusedAndFlagged) {
  releaseResets();
  // A valid path, so that the head is the only reason left for a refusal.
  select(5);
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
  } cases[] = {
      {"data shorter than the head says",
       [] {
         auto m = head(0, 5, 0, 0, 4);
         m.push_back(1);
         return m;
       }()},
      {"I2C address",
       [] {
         auto m = head(0, 5, 0, 0, 1);
         m[1] = 0xB2;
         m.push_back(1);
         return m;
       }()},
      {"bus flag",
       [] {
         auto m = head(0, 5, 0, 0, 1);
         m[12] = 0;
         m.push_back(1);
         return m;
       }()},
      {"too long a write",
       [] {
         auto m = head(0, 5, 0, 0, 1017);
         // The data matches the length in the head, which leaves the size itself as the only thing
         // to refuse.
         m.resize(13 + 1017);
         return m;
       }()},
  };
  uint32_t flagged = 0;
  for (const Case& c : cases) {
    EXPECT_LT(sendWrite(2, c.message), 0) << c.what;
    EXPECT_EQ(sim_->flaggedCount(), ++flagged) << c.what;
  }
  // The shorter messages carry a 1 aimed at this register, so a refused write that still took
  // effect would show.
  EXPECT_EQ(sim_->reg(5, 0, 0), 0);
}

TEST_F(SimFixture, ChipHeldInResetRefusesAndComesBackEmpty) {
  releaseResets();
  select(2);
  ASSERT_EQ(write(0, 2, 0x40, 0x10, {0x5A}), 14);
  gpio(98, 0);  // slot 2's reset line
  // The path is right but the chip is held, hence -EIO and not the -ENXIO of a path that picks no
  // chip.
  EXPECT_EQ(write(0, 2, 0x40, 0x10, {0x11}), -EIO);
  EXPECT_TRUE(read(0, 2, 0x40, 0x10, 1).empty());
  gpio(98, 1);
  EXPECT_EQ(read1(2, 0x40, 0x10), 0);  // the reset cleared it
  EXPECT_EQ(sim_->resetCount(2), 2);   // released at start, pulsed once
  // Slot 3 saw only the release at the start, so the pulse stayed on slot 2's line.
  EXPECT_EQ(sim_->resetCount(3), 1);
}

TEST_F(SimFixture, SourceClockAndLocksComeSomePollsAfterHotPlugHigh) {
  releaseResets();
  sim_->command("input 1 1080p60");
  sim_->command("clock-after 4");
  select(1);
  EXPECT_EQ(read1(1, 0x03, 0x10) & 0x02, 0x02);  // +5V before hot-plug
  // These polls must not count towards the four: the count starts when hot-plug goes high.
  statusPolls(1, 10);
  EXPECT_EQ(read1(1, 0x20, 0x00) & 0x80, 0);  // no clock while hot-plug is low
  write(1, 1, 0x00, 0xBB, {0x01});
  // With clock-after 4, polls 1-3 show nothing, poll 4 brings the clock, poll 5 the equaliser
  // lanes and poll 6 the locks. The register reads in between must not advance the source.
  statusPolls(1, 3);
  EXPECT_EQ(read1(1, 0x20, 0x00) & 0x80, 0);
  statusPolls(1, 1);
  EXPECT_EQ(read1(1, 0x20, 0x00), 0xA0);  // clock and HDMI, no locks yet
  EXPECT_EQ(read1(1, 0x27, 0x20), 0);
  statusPolls(1, 1);
  EXPECT_EQ(read1(1, 0x27, 0x20), 16);  // lanes adapted one poll later
  EXPECT_EQ(read1(1, 0x20, 0x00), 0xA0);
  statusPolls(1, 1);
  EXPECT_EQ(read1(1, 0x20, 0x00), 0xB8);  // clock, HDMI, DE and vertical lock
  write(1, 1, 0x00, 0xBB, {0x00});
  // 0x98 covers the clock bit and both lock bits and leaves out the HDMI bit, 0x20.
  EXPECT_EQ(read1(1, 0x20, 0x00) & 0x98, 0);  // hot-plug low: the source stops
}

struct TimingCase {
  const char* command;
  // halfLines counts the lines of a frame or field in halves: 1125 lines give 2250, a 1080i field
  // of 562.5 gives 1125. wireClockTimes5 is the clock in fifths of a MHz, raised by deep colour:
  // 148 x 5 = 740, at 30 bits 185 x 5 = 925, at 36 bits 222 x 5 = 1110.
  uint16_t hActive, fieldActive, hTotal, halfLines, wireClockTimes5;
  bool interlaced;
  uint8_t deepCode;
};

class SimTiming : public SimFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SimTiming, TimingRegistersDescribeTheSource) {
  const TimingCase& c = GetParam();
  releaseResets();
  ASSERT_TRUE(sim_->command(c.command));
  select(0);
  write(1, 0, 0x00, 0xBB, {0x01});
  // The clock comes at poll 3 by default and the locks two polls later, so six are enough.
  statusPolls(0, 6);
  EXPECT_EQ(read16(0, 0x20, 0x0C, 0x1F), c.hActive);
  EXPECT_EQ(read16(0, 0x20, 0x0E, 0x1F), c.fieldActive);
  EXPECT_EQ(read16(0, 0x20, 0x26, 0x3F), c.hTotal);
  EXPECT_EQ(read16(0, 0x20, 0x2E, 0x3F), c.halfLines);
  // The interlace flag sits just above the five width bits, which is why the width was read with
  // mask 0x1F.
  EXPECT_EQ((read1(0, 0x20, 0x0C) >> 5) & 1, c.interlaced ? 1 : 0);
  EXPECT_EQ(read16(0, 0x02, 0x39, 0x0F), c.wireClockTimes5);
  EXPECT_EQ((read1(0, 0x20, 0x03) >> 4) & 3, c.deepCode);
}

INSTANTIATE_TEST_SUITE_P(Table, SimTiming,
                         ::testing::Values(TimingCase{"input 0 1080p60", 1920, 1080, 2200, 2250, 740, false, 0},
                                           TimingCase{"input 0 1080i60", 1920, 540, 2200, 1125, 370, true, 0},
                                           TimingCase{"input 0 2160p60", 3840, 2160, 4400, 4500, 2970, false, 0},
                                           TimingCase{"input 0 1080p60 deep 30", 1920, 1080, 2200, 2250, 925, false, 1},
                                           TimingCase{"input 0 1080p60 deep 36", 1920, 1080, 2200, 2250, 1110, false,
                                                      2}));

TEST_F(SimFixture, EncryptedInputThatNeverLocksKeepsItsChangeFlagUntilAcknowledged) {
  releaseResets();
  sim_->command("input 3 1080p60 hdcp 22 nolock");
  select(3);
  write(0, 3, 0x00, 0xBB, {0x01});
  statusPolls(3, 8);
  EXPECT_EQ(read1(3, 0x20, 0x00) & 0x98, 0x80);  // clock, never the locks
  EXPECT_EQ(read1(3, 0x27, 0x20), 16);           // equaliser settles all the same
  EXPECT_EQ(read1(3, 0x03, 0x39) & 0x30, 0x30);  // encrypted, change pending
  EXPECT_EQ(read1(3, 0x03, 0x3A) & 0x02, 0x02);  // HDCP 2.2
  // Writing bit 6 acknowledges the change: 0x10 drops while 0x20, encrypted, stays.
  write(0, 3, 0x03, 0x39, {0x40});
  EXPECT_EQ(read1(3, 0x03, 0x39) & 0x30, 0x20);
}

TEST_F(SimFixture, OutputChipsShowTheParallelBusAndTransmitterPll) {
  releaseResets();
  select(6);
  auto pll = [&](uint8_t page) {
    auto v = read(2, 6, page, 0x90, 3);
    // An 18-bit value with the whole MHz above its low eight bits: 00 94 xx gives 148, 01 29 xx
    // gives 297.
    return int(((uint32_t(v[0] & 3) << 16 | uint32_t(v[1]) << 8 | v[2]) >> 8));
  };
  EXPECT_EQ(read1(6, 0x06, 0x8C) & 0x80, 0x80);
  EXPECT_EQ(read1(6, 0x06, 0x9B) & 0x08, 0x08);
  EXPECT_EQ(pll(0x06), 148);
  // Until the transmitter's core is powered its PLL shows the start-up
  // calibration count, not the bus.
  EXPECT_EQ(read1(6, 0x02, 0x91), 140);
  EXPECT_EQ(read1(6, 0x02, 0x8C) & 0x80, 0);
  // Powers the transmitter's core, after which its PLL follows the bus.
  write(2, 6, 0x70, 0x01, {0x01});
  EXPECT_EQ(pll(0x02), 148);
  EXPECT_EQ(read1(6, 0x03, 0x3F) & 3, 3);
  sim_->command("output 1 297");
  EXPECT_EQ(pll(0x06), 297);
  sim_->command("output 1 off");
  EXPECT_EQ(read1(6, 0x06, 0x8C) & 0x80, 0);
  EXPECT_EQ(read1(6, 0x02, 0x9B) & 0x08, 0);
}

TEST(SimCommands, LinesAreUnderstoodOrRefused) {
  HdmiChipSim sim("/nonexistent");  // commands need no running server
  // A refused line has one part out of range, missing or unknown: inputs end at 4, outputs at 1,
  // and no bus is written "off", not 0. An empty line is accepted.
  struct {
    const char* line;
    bool ok;
  } cases[] = {
      {"input 0 1080p60", true},
      {"input 4 2160p30 deep 30 hdcp 14", true},
      {"input 2 720p60 dvi nolock", true},
      {"input 1 off", true},
      {"input 5 1080p60", false},
      {"input 0 1080p61", false},
      {"input 0 1080p60 deep 32", false},
      {"input 0 1080p60 hdcp 20", false},
      {"input 0 1080p60 loud", false},
      {"output 0 297", true},
      {"output 0 297 x2", true},
      {"output 0 297 x3", false},
      {"output 1 off", true},
      {"output 2 148", false},
      {"output 0 0", false},
      {"sink 1 off", true},
      {"sink 0 maybe", false},
      {"clock-after 10", true},
      {"clock-after", false},
      {"launch", false},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sim.command(c.line), c.ok) << c.line;
}

// The log keeps the most recent entries, oldest first, once it has wrapped.
TEST(SimLog, KeepsTheLatestEntriesInOrder) {
  HdmiChipSim sim("/nonexistent");
  const int extra = 7;
  for (int i = 0; i < int(HdmiChipSim::kEventsKept) + extra; ++i) sim.setGpio(i % 2 ? 100 : 101, 1);
  sim.connect(2);
  const std::vector<HdmiChipSim::Event> log = sim.events();
  ASSERT_EQ(log.size(), HdmiChipSim::kEventsKept);
  // The loop and the connect make 100008 entries, so the first 8 (steps 0-7) are gone and the log
  // opens with step 8, an even one.
  EXPECT_EQ(log.front().text(), extra % 2 ? "gpio 101=1" : "gpio 100=1");  // entry `extra + 1` of the run
  EXPECT_EQ(log[log.size() - 2].text(), "gpio 101=1");
  EXPECT_EQ(log.back().text(), "connect gsv2");
  // The log has wrapped by now, so this also checks that a ring restarts cleanly with a single
  // entry.
  sim.clearEvents();
  sim.disconnect(2);
  ASSERT_EQ(sim.events().size(), 1u);
  EXPECT_EQ(sim.events()[0].text(), "disconnect gsv2");
}

// The command FIFO served on its own thread, as controld's in-process chips
// and the program have it: lines split across writes are put together, and
// each reaches the chips in order.
TEST(SimControl, FifoLinesReachTheChipsInOrder) {
  std::string dir = (std::filesystem::temp_directory_path() / "kv-hdmictl-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  HdmiChipSim sim(dir);
  HdmiChipControl control;
  ASSERT_TRUE(control.start(sim, dir + "/hdmichip.ctl"));
  {
    std::ofstream fifo(dir + "/hdmichip.ctl");
    // Flushed in the middle of a file name: first.stats appears only if this piece is joined with
    // the next. The unknown line after it must not stop the commands that follow.
    fifo << "clear-log\nstats " << dir << "/first" << std::flush;
    fifo << ".stats\nnonsense\nstats " << dir << "/second.stats\n";
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waiting for the second file is enough, because commands run in order and the first must exist
  // by then. The deadline keeps a lost command from hanging the test.
  while (!std::filesystem::exists(dir + "/second.stats") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(std::filesystem::exists(dir + "/first.stats"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/second.stats"));
  // Ends the FIFO's thread before the directory it works in is removed.
  control.stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
