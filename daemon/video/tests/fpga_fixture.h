// A fresh simulated FPGA installed on the link, a device root and a virtual
// clock, for every test of the FPGA link and the register accessors.
#pragma once
#include <gtest/gtest.h>

#include "device_root.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "systick_clock.h"

class FpgaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FPGA_UsePort(&sim);
    FPGA_ResetLinkState();
  }
  void TearDown() override {
    FPGA_UsePort(nullptr);
    FPGA_ResetLinkState();
  }
  // The register transfers in the log, as (kind, address, value).
  std::vector<SimTransfer> registerTransfers() {
    std::vector<SimTransfer> out;
    for (const SimTransfer& t : sim.log())
      if (t.kind == SimTransfer::Write || t.kind == SimTransfer::Read) out.push_back(t);
    return out;
  }

  TempDeviceRoot root;
  VirtualClock clock;
  FpgaSim sim;
};
