// Network settings with tools on PATH that print what the device's tools
// print, and the serial number on the simulated vendor storage.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "serial_number.h"
#include "services_fixture.h"
#include "timer.h"
#include "vendor_storage_sim.h"

namespace {

// Checks how the daemon reads, keeps and applies its network configuration, and how it reads and
// writes the serial number, all inside a scratch root directory. Scripts named ifconfig and ip,
// found first on PATH, print fixed text that Net_ReadLive parses, and live() flattens the result
// for comparison. In the other direction the wanted values sit in UserPref, and setters or
// Net_ApplyLive bring them into dhcpcd.conf, with delayed work driven by runTimersAfter. The
// serial number tests send their requests to a simulated storage port. PATH and that port belong
// to the whole process, so each fixture that changes one puts it back in TearDown.
constexpr const char* kIfconfig =
    "eth0      Link encap:Ethernet  HWaddr 02:1A:C5:00:3B:7F  \n"
    "          inet addr:192.168.5.20  Bcast:192.168.5.255  Mask:255.255.252.0\n"
    "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";
// The blank line at the end closes the block, so this text can be put in front of kIfconfig and
// still read as two separate interfaces.
constexpr const char* kLoopback =
    "lo        Link encap:Local Loopback  \n"
    "          inet addr:127.0.0.1  Mask:255.0.0.0\n"
    "          UP LOOPBACK RUNNING  MTU:65536  Metric:1\n"
    "\n";
constexpr const char* kRoutes =
    "192.168.4.0/22 dev eth0 proto kernel scope link src 192.168.5.20\n"
    "default via 192.168.4.1 dev eth0\n";

class Network : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    if (const char* p = std::getenv("PATH")) path_ = p;
    // The scripts' folder goes in front so that they hide the real tools. The old PATH must stay
    // behind it because the scripts themselves call cat.
    setenv("PATH", (root.root() + "/bin:" + path_).c_str(), 1);
    tool("ifconfig", kIfconfig);
    tool("ip", kRoutes);
    root.writeFile(kResolvConf, "# generated\nnameserver 192.168.4.2\nnameserver 8.8.8.8\n");
    // No static line for the interface, so the starting state reads as DHCP on.
    root.writeFile(kDhcpcdConf, "hostname\nclientid\n");
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    ServicesFixture::TearDown();
  }
  // A tool that prints text whatever its arguments.
  void tool(const std::string& name, const std::string& text) {
    // The text lives in a file of its own and is printed with cat, so it needs no shell quoting.
    // Calling tool() again with the same name replaces the output in the middle of a test.
    root.writeFile("/bin/" + name + ".txt", text);
    root.writeFile("/bin/" + name, "#!/bin/sh\ncat '" + root.root() + "/bin/" + name + ".txt'\n");
    chmod((root.root() + "/bin/" + name).c_str(), 0755);
  }
  // Flattens the live values into 17 numbers: 0 is DHCP, 1 to 4 the address, 5 to 8 the gateway, 9
  // to 12 the mask, 13 and 14 the first and last DNS bytes, 15 and 16 the first and last MAC
  // bytes. Tests pick values by these positions, so a change of order must be carried into them.
  std::vector<int> live() {
    uint8_t dhcp, a[4], g[4], m[4], d[4], mac[6];
    Net_GetLive(&dhcp, a, g, m, d, mac);
    return {dhcp, a[0], a[1], a[2], a[3], g[0], g[1], g[2], g[3], m[0], m[1], m[2], m[3], d[0], d[3], mac[0], mac[5]};
  }
  // Writes the wanted values straight into UserPref, without the setters and therefore without the
  // delayed save and apply they start. Callers pass four bytes in each vector.
  void wantStatic(std::vector<uint8_t> address, std::vector<uint8_t> gateway, std::vector<uint8_t> mask) {
    UserPref* p = GetUserPref();
    p->dhcpOn = 0;
    std::copy(address.begin(), address.end(), p->ipAddress);
    std::copy(gateway.begin(), gateway.end(), p->gateway);
    std::copy(mask.begin(), mask.end(), p->netMask);
  }
  // Gives 0 for a file that does not exist, so a file that appears later also counts as a change.
  ino_t inode(const std::string& device_path) {
    struct stat st {};
    return ::stat((root.root() + device_path).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  std::string path_;
};

TEST_F(Network, PrefixIsTheCountOfLeadingOneBits) {
  struct Case {
    std::vector<uint8_t> mask;
    int prefix;
  };
  for (const Case& c :
       {Case{{255, 255, 255, 0}, 24}, Case{{255, 255, 252, 0}, 22}, Case{{255, 0, 0, 0}, 8}, Case{{0, 0, 0, 0}, 0},
        Case{{255, 255, 255, 255}, 32}, Case{{255, 255, 0, 255}, 16}, Case{{255, 255, 255, 128}, 25}})
    EXPECT_EQ(Net_PrefixLength(c.mask.data()), c.prefix) << int(c.mask[2]) << "." << int(c.mask[3]);
}

TEST_F(Network, ReadsTheLiveConfigurationFromTheToolsAndFiles) {
  capture();
  EXPECT_EQ(Net_ReadLive(), 0);
  const std::string out = printed();
  EXPECT_EQ(live(), (std::vector<int>{1, 192, 168, 5, 20, 192, 168, 4, 1, 255, 255, 252, 0, 192, 2, 0x02, 0x7F}));
  // MAC bytes are printed in hex without leading zeros, so 02 and 00 appear as "2" and "0".
  for (const char* line :
       {"len = 4\n", "eth0 name:eth0\n", "get mac = 2.1a.c5.0.3b.7f\n", "get ip = 192.168.5.20\n",
        "get mask = 255.255.252.0\n", "get gateway = 192.168.4.1\n", "get dns = 192.168.4.2\n", "get dhcp = 1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  // DHCP is on: the client's own file is kept for switching back.
  EXPECT_EQ(root.readFile(kDhcpcdConfDhcp), "hostname\nclientid\n");
}

TEST_F(Network, AStaticLineForTheInterfaceMeansDhcpOffAndNoCopy) {
  root.writeFile(kDhcpcdConf, "interface eth0\nstatic ip_address=192.168.5.20/22\n");
  capture();
  EXPECT_EQ(Net_ReadLive(), 0);
  printed();
  EXPECT_EQ(live()[0], 0);
  // The copy is what switching back to DHCP restores. Taking it while the file holds a static
  // configuration would bring that static configuration back.
  EXPECT_FALSE(root.exists(kDhcpcdConfDhcp));
}

// A missing name and a missing mask weigh differently. Without a usable interface header the whole
// reading fails with -1; without a mask the reading still succeeds, prints an error and keeps the
// address it found.
TEST_F(Network, ToolOutputWithoutANameOrMaskIsReported) {
  tool("ifconfig", "eth0\n");
  capture();
  EXPECT_EQ(Net_ReadLive(), -1);
  EXPECT_NE(printed().find("no find :"), std::string::npos);
  tool("ifconfig", "eth0      Link encap:Ethernet  HWaddr 02:1A:C5:00:3B:7F  \n          inet addr:10.0.0.5\n");
  capture();
  EXPECT_EQ(Net_ReadLive(), 0);
  EXPECT_NE(printed().find("get mask error"), std::string::npos);
  EXPECT_EQ(live()[1], 10);
}

// The interface named in the DHCP client's file comes from the tool's
// output: the first interface that is not the loopback, its values only from
// its own lines; without one the reading fails and the file keeps "eth0".
TEST_F(Network, TheFileNamesTheFirstInterfaceThatIsNotTheLoopback) {
  struct Case {
    const char* what;
    int result;
    const char* name;              // in the file's first line
    std::vector<int> addressMask;  // the live address and mask
    int macLast;
    std::string output;
  };
  // Four address bytes followed by four mask bytes. All zeros is also expected from two readings
  // that succeed: the newer tool's eth1 block, and an eth0 without an address, which must not
  // borrow the one listed under wlan0.
  const std::vector<int> none(8, 0), eth0Values = {192, 168, 5, 20, 255, 255, 252, 0};
  const Case cases[] = {
      {"the device's eth0", 0, "eth0", eth0Values, 0x7F, kIfconfig},
      {"the loopback listed first", 0, "eth0", eth0Values, 0x7F, std::string(kLoopback) + kIfconfig},
      {"only the loopback", -1, "eth0", none, 0, kLoopback},
      {"only the loopback, newer tool", -1, "eth0", none, 0,
       "lo: flags=73<UP,LOOPBACK,RUNNING>  mtu 65536\n"
       "        inet 127.0.0.1  netmask 255.0.0.0\n"
       "        loop  txqueuelen 1000  (Local Loopback)\n\n"},
      {"newer tool's header", 0, "eth1", none, 0,
       "eth1: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n"
       "        inet 10.2.0.4  netmask 255.255.255.0  broadcast 10.2.0.255\n"},
      {"eth0 without an address, then wlan0", 0, "eth0", none, 0x7F,
       "eth0      Link encap:Ethernet  HWaddr 02:1A:C5:00:3B:7F  \n"
       "          UP BROADCAST MULTICAST  MTU:1500  Metric:1\n\n"
       "wlan0     Link encap:Ethernet  HWaddr 02:1A:C5:00:3B:80  \n"
       "          inet addr:192.168.1.7  Bcast:192.168.1.255  Mask:255.255.255.0\n"},
      {"a name that fills its column",
       0,
       "enx0011223344aa",
       {10, 1, 1, 2, 255, 255, 255, 0},
       0xAA,
       "enx0011223344aa Link encap:Ethernet  HWaddr 00:11:22:33:44:AA  \n"
       "          inet addr:10.1.1.2  Bcast:10.1.1.255  Mask:255.255.255.0\n"},
  };
  const uint8_t a[4] = {10, 0, 0, 9}, g[4] = {10, 0, 0, 1}, m[4] = {255, 255, 255, 0}, d[4] = {1, 1, 1, 1};
  for (const Case& c : cases) {
    // Forgets the name and values of the row before. Otherwise a failing row could show the
    // previous interface's address and name instead of zeros and "eth0".
    Net_ResetForTests();
    tool("ifconfig", c.output);
    capture();
    EXPECT_EQ(Net_ReadLive(), c.result) << c.what;
    const std::string out = printed();
    if (c.result == 0)
      EXPECT_NE(out.find(std::string("eth0 name:") + c.name + "\n"), std::string::npos) << c.what << out;
    else
      EXPECT_NE(out.find("no find :"), std::string::npos) << c.what << out;
    const std::vector<int> values = live();
    EXPECT_EQ(std::vector<int>(values.begin() + 1, values.begin() + 5),
              std::vector<int>(c.addressMask.begin(), c.addressMask.begin() + 4))
        << c.what;
    EXPECT_EQ(std::vector<int>(values.begin() + 9, values.begin() + 13),
              std::vector<int>(c.addressMask.begin() + 4, c.addressMask.end()))
        << c.what;
    EXPECT_EQ(values[16], c.macLast) << c.what;
    // Applying a static configuration makes the code write the interface name it holds into
    // dhcpcd.conf. This must succeed even after a failed reading, when the name is still "eth0".
    ASSERT_EQ(Net_ApplyLive(0, a, g, m, d), 0);
    const std::string file = root.readFile(kDhcpcdConf);
    // The comparison includes the line end, so a longer name that merely starts the same does not
    // pass. If the file had no line end, npos + 1 wraps to 0 and the comparison fails on an empty
    // string.
    EXPECT_EQ(file.substr(0, file.find('\n') + 1), std::string("interface ") + c.name + "\n") << c.what;
  }
}

// The setters run at 0, 400 and 800 ms, and each must restart both delays. Counted from the last
// one, the save is due at 1000 ms and the apply at 1500 ms; a save still counted from the first
// setter would come at 200 ms.
TEST_F(Network, ThreeSettersWithinASecondSaveAndApplyOnce1500msAfterTheLast) {
  const uint8_t address[4] = {10, 1, 2, 3}, mask[4] = {255, 255, 255, 0}, gateway[4] = {10, 1, 2, 254};
  GetUserPref()->dhcpOn = 0;
  const uint8_t dns[4] = {8, 8, 4, 4};
  std::memcpy(GetUserPref()->dns1, dns, 4);
  // Taken before the first setter, so a save that happens between the setters shows up as a change
  // at t = 1.
  const ino_t prefBefore = inode(sd("UserPref.sav"));
  Net_SetAddress(address);
  runTimersAfter(400);
  Net_SetMask(mask);
  runTimersAfter(400);
  Net_SetGateway(gateway);
  // Every write replaces the file: a new inode is one write.
  std::vector<ino_t> prefInodes = {prefBefore}, confInodes = {inode(kDhcpcdConf)};
  uint32_t confAt = 0, prefAt = 0;
  capture();
  // Steps of one millisecond make t the exact time of a write. Running on to 3000 leaves another
  // 1500 ms in which a second write would be seen.
  for (uint32_t t = 1; t <= 3000; ++t) {
    runTimersAfter(1);
    if (inode(sd("UserPref.sav")) != prefInodes.back()) {
      prefInodes.push_back(inode(sd("UserPref.sav")));
      prefAt = t;
    }
    if (inode(kDhcpcdConf) != confInodes.back()) {
      confInodes.push_back(inode(kDhcpcdConf));
      confAt = t;
    }
  }
  printed();
  EXPECT_EQ(prefInodes.size(), 2u) << "UserPref.sav written " << prefInodes.size() - 1 << " times";
  EXPECT_EQ(confInodes.size(), 2u) << "dhcpcd.conf written " << confInodes.size() - 1 << " times";
  EXPECT_EQ(prefAt, 1000u);
  EXPECT_EQ(confAt, 1500u);
  EXPECT_EQ(root.readFile(kDhcpcdConf),
            "interface eth0\n"
            "static ip_address=10.1.2.3/24\n"
            "static routers=10.1.2.254\n"
            "static domain_name_servers=8.8.4.4\n");
  const std::string pref = root.readFile(sd("UserPref.sav"));
  // The saved file is read as the bytes of UserPref from offset 0. The address comes from the
  // first setter and the gateway from the last, so the single save must hold both.
  EXPECT_EQ(uint8_t(pref[offsetof(UserPref, ipAddress) + 3]), 3);
  EXPECT_EQ(uint8_t(pref[offsetof(UserPref, gateway) + 3]), 254);
}

// The saved copy says "duid" where SetUp's file says "clientid", so the final text can only have
// come from the copy. The restore waits the same 1500 ms as a static apply.
TEST_F(Network, DhcpOnRestoresTheClientsOwnFile) {
  root.writeFile(kDhcpcdConfDhcp, "hostname\nduid\n");
  root.writeFile(kDhcpcdConf, "interface eth0\nstatic ip_address=10.0.0.2/8\n");
  Net_SetDhcpOn();
  runTimersAfter(1500);
  EXPECT_EQ(root.readFile(kDhcpcdConf), "hostname\nduid\n");
  EXPECT_EQ(GetUserPref()->dhcpOn, 1);
}

// A set makes two listings comparable whatever order the directory returns its entries in.
std::set<std::string> names(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// The wanted values stay in UserPref when the file cannot be replaced, and a
// later apply succeeds once it can; no half file is ever left.
TEST_F(Network, AnUnwritableClientFileFailsAndKeepsTheWantedValues) {
  const std::string etc = root.root() + "/etc";
  const std::set<std::string> before = names(etc);
  // Permission bits do not stop root, so the body runs without privileges. Mode 0555 on the folder
  // then blocks creating or renaming files in it, which is how the replacement is made to fail.
  AsUnprivileged(root.root(), [&] {
    ASSERT_EQ(chmod(etc.c_str(), 0555), 0);
    wantStatic({10, 9, 8, 7}, {10, 9, 8, 1}, {255, 255, 0, 0});
    const UserPref wanted = *GetUserPref();
    capture();
    const uint8_t a[4] = {10, 9, 8, 7}, g[4] = {10, 9, 8, 1}, m[4] = {255, 255, 0, 0}, d[4] = {1, 1, 1, 1};
    EXPECT_EQ(Net_ApplyLive(0, a, g, m, d), -1);
    EXPECT_NE(printed().find("write /etc/dhcpcd.conf failed"), std::string::npos);
    EXPECT_EQ(std::memcmp(&wanted, GetUserPref(), sizeof wanted), 0);
    EXPECT_EQ(root.readFile(kDhcpcdConf), "hostname\nclientid\n");
    EXPECT_EQ(names(etc), before) << "nothing left beside it";
    ASSERT_EQ(chmod(etc.c_str(), 0755), 0);
    EXPECT_EQ(Net_ApplyLive(0, a, g, m, d), 0);
    EXPECT_EQ(root.readFile(kDhcpcdConf).substr(0, 45), "interface eth0\nstatic ip_address=10.9.8.7/16\n");
  });
}

TEST_F(Network, CheckAppliedIsSilentWhenEqualAndReappliesAGatewayThatDiffers) {
  wantStatic({192, 168, 5, 20}, {192, 168, 4, 1}, {255, 255, 252, 0});
  root.writeFile(kDhcpcdConf, "interface eth0\nstatic ip_address=192.168.5.20/22\n");
  capture();
  Net_CheckApplied();
  std::string out = printed();
  EXPECT_EQ(out.find("ResetInputSetting"), std::string::npos) << out;
  EXPECT_NE(out.find("DHCP=0,IP=192.168.5.20\r\nNetMask=255.255.252.0\r\nDefGW=192.168.4.1\r\n"), std::string::npos)
      << out;
  tool("ip", "default via 192.168.4.254 dev eth0\n");
  capture();
  Net_CheckApplied();
  out = printed();
  EXPECT_NE(out.find("ResetInputSetting\r\n"), std::string::npos) << out;
  runTimersAfter(2999);
  EXPECT_EQ(root.readFile(kDhcpcdConf), "interface eth0\nstatic ip_address=192.168.5.20/22\n");
  runTimersAfter(1);  // the wanted configuration is written again
  EXPECT_NE(root.readFile(kDhcpcdConf).find("static routers=192.168.4.1\n"), std::string::npos);
}

TEST_F(Network, ShowReadsTheLiveValuesUntilAnAddressIsSetByCommand) {
  capture();
  Net_Show();
  std::string out = printed();
  EXPECT_NE(out.find("DHCP=1,IP=192.168.5.20\r\nNetMask=255.255.252.0\r\nDefGW=192.168.4.1\r\n"), std::string::npos)
      << out;
  EXPECT_EQ(GetUserPref()->mac[5], 0x7F);
  const uint8_t address[4] = {172, 16, 0, 9};
  Net_SetAddress(address);
  capture();
  Net_Show();
  out = printed().substr(out.size());
  EXPECT_NE(out.find("IP=172.16.0.9\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("get ip = "), std::string::npos) << "read the live values again";
}

// Nothing read (no output, or no interface but the loopback): the wanted
// values stay as they are and are what is shown.
TEST_F(Network, ShowKeepsTheWantedValuesWhenTheToolGivesNoInterface) {
  wantStatic({192, 168, 0, 100}, {192, 168, 0, 1}, {255, 255, 255, 0});
  // Overrides the 0 set by wantStatic, so the DHCP=1 expected below is the wanted value too.
  GetUserPref()->dhcpOn = 1;
  const UserPref wanted = *GetUserPref();
  for (const char* output : {"", kLoopback}) {
    tool("ifconfig", output);
    capture();
    Net_Show();
    const std::string out = printed();
    EXPECT_NE(out.find("DHCP=1,IP=192.168.0.100\r\nNetMask=255.255.255.0\r\nDefGW=192.168.0.1\r\n"), std::string::npos)
        << out;
    EXPECT_EQ(std::memcmp(&wanted, GetUserPref(), sizeof wanted), 0) << output;
  }
}

class SerialNumber : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    VendorStorage_UsePort(&sim_);
  }
  void TearDown() override {
    // The port points at sim_, a member of this fixture, so it is withdrawn before the fixture is
    // destroyed.
    VendorStorage_UsePort(nullptr);
    ServicesFixture::TearDown();
  }
  VendorStorageSim sim_;
};

TEST_F(SerialNumber, NodeMissingGivesMinusOneAndZeros) {
  char sn[20];
  // Filled with 'x' so that the zeros checked below must have been written by Sn_Read, which
  // clears the whole buffer even when the node cannot be opened.
  std::memset(sn, 'x', sizeof sn);
  capture();
  EXPECT_EQ(Sn_Read(sn, 20), -1);
  EXPECT_EQ(printed(), "open sn file fail\r\n");
  EXPECT_EQ(std::string(sn, 20), std::string(20, '\0'));
  EXPECT_EQ(Sn_Write(reinterpret_cast<const uint8_t*>("KQ2024000123456789AB"), 20), -1);
}

// A read returns the number of bytes delivered, not the stored length: the 28-byte number gives 20
// with room for 20, and 28 with room for 64.
TEST_F(SerialNumber, WrittenThenReadBackAndCutToTheMaximum) {
  root.writeFile(kVendorStorageNode, "");
  const std::string number = "KQ2024000123456789ABCDEFGHIJ";  // 28 bytes
  EXPECT_EQ(Sn_Write(reinterpret_cast<const uint8_t*>(number.data()), int(number.size())), 28);
  char sn[20];
  EXPECT_EQ(Sn_Read(sn, 20), 20);
  EXPECT_EQ(std::string(sn, 20), number.substr(0, 20));
  char all[64] = {};
  EXPECT_EQ(Sn_Read(all, 64), 28);
  EXPECT_EQ(std::string(all), number);
}

TEST_F(SerialNumber, MoreThanFiftyBytesAreRefusedWithoutARequest) {
  root.writeFile(kVendorStorageNode, "");
  const std::string longer(51, 'N');
  capture();
  EXPECT_EQ(Sn_Write(reinterpret_cast<const uint8_t*>(longer.data()), 51), -1);
  printed();
  // The length is checked before the port is used, so the simulator has seen nothing. 50 bytes is
  // the longest number accepted.
  EXPECT_EQ(sim_.requests(), 0);
  const std::string fifty(50, 'F');
  EXPECT_EQ(Sn_Write(reinterpret_cast<const uint8_t*>(fifty.data()), 50), 50);
}

TEST_F(SerialNumber, AFailingRequestIsPrintedAndReadsZeros) {
  root.writeFile(kVendorStorageNode, "");
  EXPECT_EQ(Sn_Write(reinterpret_cast<const uint8_t*>("ABC"), 3), 3);
  // Both requests now fail with error 5, printed as -5. The failed write of "DEF" must leave the
  // stored "ABC" alone, which the last read confirms.
  sim_.failRequests(5);
  char sn[8];
  capture();
  EXPECT_EQ(Sn_Read(sn, 8), -1);
  EXPECT_EQ(Sn_Write(reinterpret_cast<const uint8_t*>("DEF"), 3), -1);
  EXPECT_EQ(printed(), "read sn error -5\nwrite sn error -5\n");
  EXPECT_EQ(std::string(sn, 8), std::string(8, '\0'));
  sim_.failRequests(0);
  EXPECT_EQ(Sn_Read(sn, 8), 3);
  EXPECT_EQ(std::string(sn, 3), "ABC");
}

// Under DEVICE_SIM the daemon opens the simulator, which keeps the items in
// the node's file as scripts/run lays it out: id, length, bytes.
class SimulatedVendorStorage : public ServicesFixture {};

TEST_F(SimulatedVendorStorage, HoldsTheItemsLaidOutInTheNodesFile) {
  VendorStorage_UsePort(nullptr);
  setenv("DEVICE_SIM", "1", 1);
  // Two items with little-endian fields: id 2 with 2 bytes "ab", then id 1 with 5 bytes "HELLO".
  // Sn_Read must skip the first and find id 1. The length 15 (4 + 2 + 4 + 5) is given because the
  // text contains zero bytes, and the literal is split so that "ab" is not read as more hex digits
  // of the escape before it.
  root.writeFile(kVendorStorageNode, std::string("\x02\x00\x02\x00"
                                                 "ab"
                                                 "\x01\x00\x05\x00"
                                                 "HELLO",
                                                 15));
  char sn[20] = {};
  const int n = Sn_Read(sn, 20);
  // Cleared before the checks, since the environment is shared by later tests in the same process.
  unsetenv("DEVICE_SIM");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(sn), "HELLO");
}

}  // namespace
