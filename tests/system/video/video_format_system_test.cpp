// Output format changes on the simulated FPGA with the daemon's UDP
// transport up, in a private network namespace, watched by the Python peer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "channels.h"
#include "device_root.h"
#include "file.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "netns.h"
#include "out_format.h"
#include "settings.h"
#include "udp.h"

namespace {

// Starts the peer, waits until it listens, applies the format and returns
// the peer's exit status and what it printed.
int applyWatched(const TempDeviceRoot& root, VideoFormatIndex format, const std::string& custom, std::string* said) {
  const std::string cmd = std::string("python3 ") + PEER_DIR + "/format_peer.py '" + root.root() + "' " +
                          std::to_string(format) + " " + custom;
  FILE* peer = popen(cmd.c_str(), "r");
  if (!peer) return -1;
  char line[512];
  if (!fgets(line, sizeof line, peer)) return pclose(peer);
  *said = line;
  OutFmt_Apply(0, format);
  while (fgets(line, sizeof line, peer)) *said += line;
  return pclose(peer);
}

TEST(VideoFormatSystem, FormatChangesReachTheLocalPortsFilesAndClock) {
  TempDeviceRoot root;
  root.writeFile(kClockGenNode, "");
  root.writeFile("/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset", "");
  const int status = run_in_private_netns([&] {
    FpgaSim sim;
    FPGA_UsePort(&sim);
    FPGA_ResetLinkState();
    FPGA_SpiOpen();
    SdData_MakeDir();
    Settings_Init();
    ClockGen_Init(0);
    InitRs232CommandVariable();  // as the daemon starts its channels
    Udp_Init();
    std::string said;
    EXPECT_EQ(applyWatched(root, 4, "", &said), 0) << said;
    UserSetting* u = GetUserSetting();
    u->customWidth = 1600;
    u->customHeight = 900;
    u->customRate = 60;
    EXPECT_EQ(applyWatched(root, kFormatCustom, "1600 900 60", &said), 0) << said;
    EXPECT_EQ(applyWatched(root, 10, "", &said), 0) << said;
    FPGA_UsePort(nullptr);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
