// The simulated FPGA, a device root with the clock generator node, fresh
// settings and the virtual clock, for the output format, layer and take tests.
// A test that checks log lines calls capture() before the steps and printed()
// after them.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "file.h"
#include "fpga_fixture.h"
#include "fpga_link.h"
#include "fpga_regmap.h"
#include "multiview.h"
#include "out_format.h"
#include "outputs.h"
#include "pip_keys.h"
#include "settings.h"
#include "take.h"
#include "timer.h"

class VideoFixture : public FpgaFixture {
 protected:
  void SetUp() override {
    FpgaFixture::SetUp();
    root.writeFile(kBridgeResetNode, "");
    SdData_MakeDir();
    FPGA_SpiOpen();
    Settings_ResetForTests();
    Settings_Init();
    root.writeFile(kClockGenNode, "");
    ClockGen_Close();
    ClockGen_Open();
    TBar_ResetForTests();
    PipKeys_ResetForTests();
    Multiview_ResetForTests();
    Outputs_ResetForTests();
    sim.clearLog();
  }
  void TearDown() override {
    ClockGen_Close();
    // A failure message printed while stdout was captured would be lost.
    const std::string out = printed();
    if (HasFailure()) fprintf(stderr, "%s", out.substr(out.size() > 8000 ? out.size() - 8000 : 0).c_str());
    FpgaFixture::TearDown();
  }

  static constexpr const char* kBridgeResetNode = "/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset";

  void capture() {
    testing::internal::CaptureStdout();
    capturing_ = true;
  }
  std::string printed() {
    if (capturing_) out_ += testing::internal::GetCapturedStdout();
    capturing_ = false;
    return out_;
  }
  bool printedLine(const std::string& text) { return printed().find(text) != std::string::npos; }
  // Drops what was printed so far and captures anew.
  void forgetPrinted() {
    printed();
    out_.clear();
    capture();
  }

  uint32_t reg(int page, int r) { return sim.reg(FpgaAddr(page, r)); }
  // (register, value) of every write to a page, in order.
  std::vector<std::pair<int, uint32_t>> writesTo(int page) {
    std::vector<std::pair<int, uint32_t>> out;
    for (const SimTransfer& t : registerTransfers())
      if (t.kind == SimTransfer::Write && (t.address >> 8) == page) out.emplace_back(t.address & 0xFF, t.value);
    return out;
  }
  std::vector<SimTransfer> writesOf(int page, int r) {
    std::vector<SimTransfer> out;
    for (const SimTransfer& t : registerTransfers())
      if (t.kind == SimTransfer::Write && t.address == FpgaAddr(page, r)) out.push_back(t);
    return out;
  }
  // Runs the deferred calls after ms more of virtual time.
  void runTimersAfter(uint32_t ms) {
    clock.advanceMs(ms);
    Timer_Task();
  }
  // The port's timing record as the input state fills it: from the format
  // table, or all zero for no input.
  void setInputFormat(int port, uint8_t format) {
    if (format != kFormatNoInput) return UserSetting_SetInputTiming(port, format);
    GetUserSetting()->inputTiming[port] = TimingRecord{};
    GetUserSetting()->inputTiming[port].formatIndex = format;
  }

 private:
  bool capturing_ = false;
  std::string out_;
};
