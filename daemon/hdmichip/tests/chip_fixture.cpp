/*
 * Runs the driver against simulated chips inside the test process and reads the outcome back from
 * the simulator's request log. SetUp builds the surroundings with all five inputs off but does not
 * start the driver, so a test can switch sources on first and then call start() before any rounds.
 * requests() decodes the event log afresh at each call, and lastWrite() searches its result.
 */
#include "chip_fixture.h"

#include <cstdlib>

#include "av_chip.h"
#include "gsv.h"
#include "gsv_board.h"
#include "gsv_transport.h"

namespace {
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

std::vector<SimRequest> DecodeRequests(const std::vector<HdmiChipSim::Event>& events) {
  std::vector<SimRequest> out;
  for (const auto& e : events) {
    // Events of another kind, shorter than the 13-byte head or carrying a flag are dropped.
    if (e.kind != HdmiChipSim::Event::Request || e.bytes.size() < 13 || !e.flag.empty()) continue;
    const uint8_t* b = e.bytes.data();
    // The register is little-endian from byte 5: 66 12 00 00 reads as 0x1266, which splits into
    // page 0x12 and register 0x66.
    const uint32_t reg = le32(b + 5);
    SimRequest r{e.chip, b[0] == 0, uint8_t(reg >> 8), uint8_t(reg), {}, uint16_t(b[9] | b[10] << 8)};
    if (r.write) r.data.assign(e.bytes.begin() + 13, e.bytes.end());
    out.push_back(std::move(r));
  }
  return out;
}

void ChipFixture::SetUp() {
  setenv("DEVICE_SIM", "1", 1);
  clock_ = std::make_unique<VirtualClock>();
  root_ = std::make_unique<TempDeviceRoot>();
  sim_ = std::make_unique<HdmiChipSim>(root_->root());
  for (int n = 0; n < 5; ++n) sim_->command("input " + std::to_string(n) + " off");
  port_ = std::make_unique<HdmiChipSimPort>(*sim_);
  GsvTransport_UsePort(port_.get());
  AvChip_SetOps(nullptr);
  out_ = std::make_unique<CapturedOutput>();
}

void ChipFixture::TearDown() {
  // The transport lets go of the port before it is destroyed, and the port goes before the
  // simulator it was built on.
  GsvTransport_UsePort(nullptr);
  port_.reset();
  sim_.reset();
  out_.reset();
  root_.reset();
  clock_.reset();
  unsetenv("DEVICE_SIM");
}

void ChipFixture::start() { ASSERT_EQ(Gsv_Init(), 0); }

void ChipFixture::rounds(int n) {
  for (int i = 0; i < 7 * n; ++i) Gsv_PollStep();
}

bool ChipFixture::roundsUntil(const std::function<bool()>& pred, int limit) {
  // The condition is tested before each round and once after the last, so one that already holds
  // costs no poll.
  for (int i = 0; i < limit; ++i) {
    if (pred()) return true;
    rounds(1);
  }
  return pred();
}

void ChipFixture::timedRounds(int n) {
  for (int i = 0; i < n; ++i) {
    clock_->advanceMs(100);
    rounds(1);
  }
}

AvPort* ChipFixture::port(int slot, int index) { return GsvBoard_Port(uint8_t(slot), index); }
uint8_t ChipFixture::plugRx(int slot) { return port(slot, kInRx)->states->plugRx; }
uint8_t ChipFixture::plugTx(int output) { return port(5 + output, kOutTx)->states->plugTx; }

std::vector<SimRequest> ChipFixture::requests(int chip) {
  std::vector<SimRequest> all = DecodeRequests(sim_->events()), mine;
  for (auto& r : all)
    if (chip < 0 || r.chip == chip) mine.push_back(std::move(r));
  return mine;
}

int ChipFixture::lastWrite(int chip, uint8_t page, uint8_t reg) {
  int v = -1;
  // One request can write several registers in a row: three bytes from 0x60 hold register 0x62 at
  // index 2. The scan runs to the end so that the latest match wins.
  for (const SimRequest& r : requests(chip))
    if (r.write && r.page == page && reg >= r.reg && reg - r.reg < int(r.data.size())) v = r.data[reg - r.reg];
  return v;
}

void ChipFixture::source(int input, const std::string& command) {
  ASSERT_TRUE(sim_->command("input " + std::to_string(input) + " " + command)) << command;
}
