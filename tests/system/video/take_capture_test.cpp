// A take seen through the engine's captures. The daemon's layer and take code
// drives the simulated FPGA; the FPGA publishes what it shows; the simulated
// capture nodes paint that; the engine's programme capture and multiview
// previews read it. After a take the programme frames and the programme
// window carry the colour of the input the preset showed before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device_root.h"
#include "multiview_previews.h"
#include "programme_captures.h"
#include "simulated_fpga_daemon.h"
#include "take.h"

namespace {

constexpr int kProgrammeInput = 0, kPresetInput = 2;

class TakeThroughCaptures : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path = quietCaptureTools(root);
    root.prepare(kPreviewJpegFile);
    daemon.start(root, kProgrammeInput, kPresetInput);
    ASSERT_TRUE(captures.start());
  }
  void TearDown() override {
    captures.stop();
    daemon.stop();
    setenv("PATH", old_path.c_str(), 1);
  }

  TempDeviceRoot root;
  std::string old_path;
  DaemonOnSimulatedFpga daemon;
  ProgrammeCaptures captures;
};

TEST_F(TakeThroughCaptures, ProgrammeCarriesTheFormerPresetInputAfterATake) {
  ASSERT_TRUE(captures.programmeShows(kProgrammeInput));
  ASSERT_TRUE(captures.programmeWindowShows(kProgrammeInput));
  const unsigned takes = daemon.fpga().takesCompleted();

  ASSERT_EQ(Take_Execute(0), 1);
  EXPECT_EQ(daemon.fpga().takesCompleted(), takes + 1);
  EXPECT_TRUE(captures.programmeShows(kPresetInput)) << "programme frames";
  EXPECT_TRUE(captures.programmeWindowShows(kPresetInput)) << "programme window";

  // And back again with a second take.
  ASSERT_EQ(Take_Execute(0), 1);
  EXPECT_TRUE(captures.programmeShows(kProgrammeInput));
  EXPECT_TRUE(captures.programmeWindowShows(kProgrammeInput));
}

}  // namespace
