// The network settings against the real tools: busybox's ifconfig (the
// device's) and iproute2's ip, in a private network namespace where the test
// makes a veth "eth0" with an address, a mask and a default route.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "device_root.h"
#include "file.h"
#include "netns.h"
#include "network.h"
#include "settings.h"
#include "systick_clock.h"
#include "timer.h"

namespace {

void sh(const std::string& command) { ASSERT_EQ(run_command(command + " 2>&1").status, 0) << command; }

// The MAC address of eth0 as ip shows it, "xx:xx:xx:xx:xx:xx".
std::string macOfEth0() {
  const std::string out = command_output("ip -o link show eth0");
  const size_t at = out.find("link/ether ");
  return at == std::string::npos ? "" : out.substr(at + 11, 17);
}

std::string macText(const uint8_t mac[6]) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

TEST(NetworkPeer, LiveValuesComeFromTheInterfaceAndAChangedGatewayIsApplied) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    sh("ip link add eth0 type veth peer name eth0peer");
    sh("ip addr add 192.168.77.20/22 dev eth0");
    sh("ip link set eth0 up");
    sh("ip link set eth0peer up");
    sh("ip route add default via 192.168.76.1 dev eth0");
    // The device's ifconfig with no arguments shows eth0 first.
    root.writeFile("/bin/ifconfig", "#!/bin/sh\nexec busybox ifconfig eth0\n");
    chmod((root.root() + "/bin/ifconfig").c_str(), 0755);
    setenv("PATH", (root.root() + "/bin:" + std::getenv("PATH")).c_str(), 1);
    root.writeFile(kResolvConf, "nameserver 192.168.76.2\n");
    root.writeFile(kDhcpcdConf, "interface eth0\nstatic ip_address=192.168.77.20/22\n");

    VirtualClock clock;
    SdData_MakeDir();
    testing::internal::CaptureStdout();
    Settings_Init();
    ASSERT_EQ(Net_ReadLive(), 0);
    testing::internal::GetCapturedStdout();
    uint8_t dhcp, address[4], gateway[4], mask[4], dns[4], mac[6];
    Net_GetLive(&dhcp, address, gateway, mask, dns, mac);
    EXPECT_EQ(dhcp, 0);
    EXPECT_EQ(std::vector<int>(address, address + 4), (std::vector<int>{192, 168, 77, 20}));
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{255, 255, 252, 0}));
    EXPECT_EQ(std::vector<int>(gateway, gateway + 4), (std::vector<int>{192, 168, 76, 1}));
    EXPECT_EQ(std::vector<int>(dns, dns + 4), (std::vector<int>{192, 168, 76, 2}));
    EXPECT_EQ(macText(mac), macOfEth0());

    // The wanted configuration is what the interface has: nothing to do.
    UserPref* p = GetUserPref();
    p->dhcpOn = 0;
    std::memcpy(p->ipAddress, address, 4);
    std::memcpy(p->gateway, gateway, 4);
    std::memcpy(p->netMask, mask, 4);
    testing::internal::CaptureStdout();
    Net_CheckApplied();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("ResetInputSetting"), std::string::npos) << out;

    sh("ip route replace default via 192.168.76.254 dev eth0");
    testing::internal::CaptureStdout();
    Net_CheckApplied();
    clock.advanceMs(3000);
    Timer_Task();  // the wanted configuration is applied again
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ResetInputSetting\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("get gateway = 192.168.76.254\n"), std::string::npos) << out;
    EXPECT_EQ(root.readFile(kDhcpcdConf),
              "interface eth0\n"
              "static ip_address=192.168.77.20/22\n"
              "static routers=192.168.76.1\n"
              "static domain_name_servers=" +
                  std::to_string(p->dns1[0]) + "." + std::to_string(p->dns1[1]) + "." + std::to_string(p->dns1[2]) +
                  "." + std::to_string(p->dns1[3]) + "\n");
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
