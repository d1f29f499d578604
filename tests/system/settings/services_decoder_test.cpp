// What the daemon's services write into the settings files (factory reset,
// views, autosave, network setters), read back by the independent decoder.
#include <gtest/gtest.h>

#include "command.h"
#include "services_fixture.h"

namespace {

// Runs the decoder's "get" on root's /usr/sddata. The fields go to the shell unquoted, so spaces
// part them into separate arguments. A failing run is only an EXPECT, so its output, stderr
// included, still reaches the caller's comparison.
std::string decode(const TempDeviceRoot& root, const std::string& fields) {
  const CommandResult run = run_command(std::string("python3 ") + KV_SETTINGS_DECODER + " get '" + root.root() +
                                        "/usr/sddata' " + fields + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

class ServicesDecoder : public ServicesFixture {};

TEST_F(ServicesDecoder, FactoryResetLeavesDefaultKeysAndNoViews) {
  powerOn();
  ViewSetting* buffer = GetViewFileBuffer();
  std::memcpy(buffer, GetViewSetting(), sizeof *buffer);
  ASSERT_EQ(ViewSetting_Save(3), 1);
  // Saves a value the reset has to undo: key 33 must read 255,0,255 afterwards, just as view 3,
  // saved above, must be gone from the list.
  GetUserSetting()->keyLeds.red[33] = 7;
  ASSERT_EQ(UserSetting_Save(0), 1);
  capture();
  FactoryReset();
  printed();
  EXPECT_EQ(decode(root, "views keyled:33 keyled:0 keyled:36 brightness afterreset fan"),
            "views=\n"
            "keyled:33=1 255,0,255\n"
            "keyled:0=1 255,255,255\n"
            "keyled:36=1 255,255,0\n"
            "brightness=100\n"
            "afterreset=1\n"
            "fan=0 40\n");
}

TEST_F(ServicesDecoder, AStoredViewCarriesItsLayersAndInputCrops) {
  UserSetting* u = GetUserSetting();
  u->inputCfg[2].cropX = 16;
  u->inputCfg[2].cropY = 8;
  u->inputCfg[2].cropWidth = 1280;
  u->inputCfg[2].cropHeight = 720;
  // Timings are kept per signal port, crops per input, so input 2 has to be mapped to its port
  // first. The decoder prints this timing behind the crop, as 1920x1080.
  TimingRecord& t = u->inputTiming[Input_GetSignalPort(2)];
  t.hActive = 1920;
  t.vActiveField = 1080;
  GetViewSetting()->pstLayer[1].windowX = 480;
  View_Store(5);
  EXPECT_EQ(decode(root, "views viewcrop:5,2 viewlayer:5,1"),
            "views=5\n"
            "viewcrop:5,2=16,8,1280,720 1920x1080\n"
            "viewlayer:5,1=" +
                std::to_string(GetViewSetting()->pstLayer[1].source) + " 480,0,1920,1080\n");
}

TEST_F(ServicesDecoder, TheAutosaveWritesAChangeAfterItsDelay) {
  powerOn();
  GetUserSetting()->fanLevel = 65;
  // The file must still hold 40 at 14 s and hold 65 at 18 s, so the autosave has to fall between
  // the two.
  runServices(14000);
  EXPECT_EQ(decode(root, "fan"), "fan=0 40\n");
  runServices(4000);
  EXPECT_EQ(decode(root, "fan"), "fan=0 65\n");
}

TEST_F(ServicesDecoder, NetworkSettersReachUserPrefAndTheClientFile) {
  // This line must be gone at the end: the expected text is the whole file.
  root.writeFile("/etc/dhcpcd.conf", "hostname\n");
  // The mask has 8 + 8 + 5 = 21 bits set, hence the /21 expected in the client file.
  const uint8_t address[4] = {10, 20, 30, 40}, mask[4] = {255, 255, 248, 0}, gateway[4] = {10, 20, 24, 1};
  Net_SetDhcpOff();
  Net_SetAddress(address);
  Net_SetMask(mask);
  Net_SetGateway(gateway);
  runTimersAfter(1500);
  EXPECT_EQ(decode(root, "net"), "net=dhcp=0 ip=10.20.30.40 gw=10.20.24.1 mask=255.255.248.0 dns=1.1.1.1\n");
  EXPECT_EQ(root.readFile("/etc/dhcpcd.conf"),
            "interface eth0\n"
            "static ip_address=10.20.30.40/21\n"
            "static routers=10.20.24.1\n"
            "static domain_name_servers=1.1.1.1\n");
}

}  // namespace
