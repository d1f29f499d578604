// The whole driver with its GSV2K11 layer against the simulated chips, in
// this process through the in-process port: DEVICE_SIM, a fresh device root, the virtual clock (the
// driver's waits cost nothing), the driver's output line by line and the
// simulator's request log decoded.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "av_types.h"
#include "device_root.h"
#include "driver_fixture.h"
#include "hdmichip_port.h"
#include "hdmichip_sim.h"
#include "systick_clock.h"

// One request the simulator took, as the bridge head says.
struct SimRequest {
  int chip;
  bool write;
  uint8_t page, reg;
  std::vector<uint8_t> data;  // written bytes; empty for a read
  uint16_t length;
};
std::vector<SimRequest> DecodeRequests(const std::vector<HdmiChipSim::Event>& events);

class ChipFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the driver (Gsv_Init) on the simulated chips as set up so far.
  void start();
  void rounds(int n);  // seven poll steps each
  bool roundsUntil(const std::function<bool()>& pred, int limit);
  // Rounds with the clock moved 100 ms each, so timings are re-read.
  void timedRounds(int n);

  AvPort* port(int slot, int index);
  uint8_t plugRx(int slot);
  uint8_t plugTx(int output);
  // The requests since the last clear, of one chip (or all with -1).
  std::vector<SimRequest> requests(int chip = -1);
  // The last value written to a register (or -1).
  int lastWrite(int chip, uint8_t page, uint8_t reg);
  void source(int input, const std::string& command);  // "1080p60 deep 30", "off"

  std::unique_ptr<VirtualClock> clock_;
  std::unique_ptr<TempDeviceRoot> root_;
  std::unique_ptr<HdmiChipSim> sim_;
  std::unique_ptr<HdmiChipSimPort> port_;
  std::unique_ptr<CapturedOutput> out_;
};
