// The whole driver on a scripted chip layer: a fresh device root whose bridge
// nodes are plain files (no simulator, no DEVICE_SIM), the virtual clock, and
// the driver's output captured line by line.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device_root.h"
#include "scripted_chip.h"
#include "systick_clock.h"

// Lays out the node files and GPIO value files the board uses.
void LayOutBoardFiles(const TempDeviceRoot& root, bool withGsv1 = true);

// The driver's printed text, one entry per line (line ends removed).
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  const std::vector<std::string>& lines() const;
  int count(const std::string& line) const;            // lines equal to it
  int countContaining(const std::string& part) const;  // lines holding it
  void clear();
};

class DriverFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One round: a pass of every chip (seven poll steps).
  void rounds(int n);
  // Rounds until pred holds (at most limit); true when it did.
  template <typename P>
  bool roundsUntil(P pred, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      rounds(1);
    }
    return pred();
  }

  ScriptedChip& chip = ScriptedChip::get();
  std::unique_ptr<VirtualClock> clock_;
  std::unique_ptr<TempDeviceRoot> root_;
  std::unique_ptr<CapturedOutput> out_;
};
