/*
 * Puts fake command-line tools ahead of the real ones and checks what the monitors conclude from
 * their output: the web server's pid and CPU load, the state of an interface, and a flag that says
 * whether a network link is present. A test rewrites the text files the tools print and then reads
 * a function's result at once or lets a monitor thread make its next pass. Thread tests create the
 * stepped clock before starting the monitor, wait until the thread sleeps on it, and move time by
 * hand. The last test needs no fakes and asks about the host's own interfaces.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "device_root.h"
#include "net_monitors.h"
#include "stepped_clock.h"

namespace {
// Fake ps, top and ifconfig first on PATH; each prints a file of the device
// root, so the test sets what they report.
class Monitors : public ::testing::Test {
 protected:
  // The scripts look up DEVICE_ROOT when they run, so a test can rewrite a text file and change
  // the next reading without installing the tool again.
  void SetUp() override {
    old_path_ = getenv("PATH");
    tool("ps", "exec cat \"$DEVICE_ROOT/fake/ps.txt\"");
    tool("top", "exec cat \"$DEVICE_ROOT/fake/top.txt\"");
    // ifconfig -a: every interface; ifconfig: the ones up; ifconfig NAME: one.
    tool("ifconfig",
         "case \"$1\" in\n"
         "  -a) cat \"$DEVICE_ROOT\"/fake/if/*.all 2>/dev/null ;;\n"
         "  '') cat \"$DEVICE_ROOT\"/fake/if/*.up 2>/dev/null ;;\n"
         "  *) cat \"$DEVICE_ROOT/fake/if/$1.up\" 2>/dev/null ;;\n"
         "esac\nexit 0");
    std::filesystem::create_directories(root_.root() + "/fake/if");
    // The old path stays behind the fake folder because the scripts themselves find cat through
    // PATH.
    setenv("PATH", (root_.root() + "/fake/bin:" + old_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  // The file needs its execute bit, or the PATH search would pass over it and reach the real tool.
  void tool(const std::string& name, const std::string& body) {
    root_.writeFile("/fake/bin/" + name, "#!/bin/sh\n" + body + "\n");
    chmod((root_.root() + "/fake/bin/" + name).c_str(), 0755);
  }
  // state: "none", "down", "up" (no carrier) or "running".
  void iface(const std::string& name, const std::string& state) {
    const std::string base = "/fake/if/" + name;
    // Both files go first, so that a change from running to down leaves no old .up file behind.
    std::remove((root_.root() + base + ".all").c_str());
    std::remove((root_.root() + base + ".up").c_str());
    if (state == "none") return;
    // A down interface has just the .all file, so ifconfig -a lists it while plain ifconfig does
    // not.
    root_.writeFile(base + ".all", name + ": flags=4098<BROADCAST,MULTICAST>  mtu 1500\n");
    if (state == "down") return;
    // The two lines differ in the RUNNING flag alone: 4163 is 4099 plus 64, the bit for RUNNING.
    root_.writeFile(base + ".up", state == "running" ? name + ": flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n"
                                                     : name + ": flags=4099<UP,BROADCAST,MULTICAST>  mtu 1500\n");
  }

  TempDeviceRoot root_;
  std::string old_path_;
};
}  // namespace

TEST_F(Monitors, WebServerLoadStartsAtZeroAndIsMeasuredByPidAndTop) {
  EXPECT_EQ(kovaweb_cpu_used(), 0.0f);
  // The CPU column here says 5.0 while top says 63.5, so the load expected below can only have
  // come from top.
  root_.writeFile("/fake/ps.txt",
                  "root      1234  5.0  2.1 123456 7890 ?  Sl 10:00 0:05 java -jar /usr/bin/kovaweb.jar\n");
  // busybox top: PID PPID USER STAT VSZ %VSZ %CPU COMMAND
  root_.writeFile("/fake/top.txt", " 1234     1 root     S     123m  12%  63.5 java -jar /usr/bin/kovaweb.jar\n");
  EXPECT_EQ(get_pid("ignored"), 1234);
  EXPECT_FLOAT_EQ(get_pid_cpu_used(1234), 63.5f);

  SteppedClock clock;
  testing::internal::CaptureStdout();
  ASSERT_EQ(cpu_info_monitor_thread_init(), 0);
  // Once the thread sleeps, its first pass is over and the load can be read without a race.
  ASSERT_TRUE(clock.waitForSleepers(1));
  EXPECT_FLOAT_EQ(kovaweb_cpu_used(), 63.5f);
  root_.writeFile("/fake/top.txt", " 1234     1 root     S     123m  12%  12.0 java\n");
  // The load is read right after this step, so the test relies on the pass being finished when
  // advanceMs returns.
  clock.advanceMs(1000);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(kovaweb_cpu_used(), 12.0f);
  EXPECT_NE(out.find("=====wyl get kovaweb /usr/bin/kovaweb.jar pid:1234 cpu used 63.50 ---"), std::string::npos);
  EXPECT_EQ(out.find("cpu used 12.00"), std::string::npos);  // only loads above 50 are printed
  cpu_info_monitor_thread_uninit();
}

TEST_F(Monitors, NoWebServerReadsAsNothing) {
  root_.writeFile("/fake/ps.txt", "");
  root_.writeFile("/fake/top.txt", "");
  // A pid of 0 means that no process was found, and asking for the load of pid 0 gives 0 in turn.
  EXPECT_EQ(get_pid(nullptr), 0);
  EXPECT_EQ(get_pid_cpu_used(0), 0.0f);
}

// One interface state with the code it must give; an empty printed text means that stderr is not
// checked.
struct ProbeCase {
  const char* state;
  int code;
  const char* printed;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.state; }

// Monitors already derives from Test, so the parameter comes in through WithParamInterface and not
// TestWithParam.
class LinkProbe : public Monitors, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(LinkProbe, CodesTheInterfaceState) {
  iface("usb0", GetParam().state);
  iface("eth1", "running");  // another interface does not count
  testing::internal::CaptureStderr();
  EXPECT_EQ(cshell_netlink_status("usb0"), GetParam().code);
  const std::string err = testing::internal::GetCapturedStderr();
  if (*GetParam().printed) { EXPECT_NE(err.find(GetParam().printed), std::string::npos) << err; }
}

INSTANTIATE_TEST_SUITE_P(States, LinkProbe,
                         ::testing::Values(ProbeCase{"none", 0, ""}, ProbeCase{"down", 1, "cshell_netlink_status:DEVICE_DOWN\r\n"},
                                           ProbeCase{"up", 2, "cshell_netlink_status,DEVICE_UNPLUGGED\r\n"},
                                           ProbeCase{"running", 3, ""}));

TEST_F(Monitors, RepeatedNoneAndLinkedPrintsAreThinned) {
  iface("usb0", "none");
  iface("eth0", "running");
  testing::internal::CaptureStderr();
  // Six calls must leave two lines. The whole of stderr is compared, so a repeated line fails the
  // test as surely as a missing one.
  for (int i = 0; i < 3; ++i) {
    cshell_netlink_status("usb0");
    cshell_netlink_status("eth0");
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "cshell_netlink_status:DEVICE_NONE\r\ncshell_netlink_status:DEVICE_LINKED\r\n");
}

TEST_F(Monitors, LinkFlagFollowsInterfaceExistence) {
  iface("usb0", "down");  // present but down: counts as plugged in
  iface("eth0", "none");
  auto clock = std::make_unique<SteppedClock>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(net_status_monitor_init(), 0);
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_TRUE(net_status_is_connect());

  iface("usb0", "none");
  // The steps of 499 and 1 pin the poll period to 500 ms: the flag still holds its old value just
  // before the pass and drops at it.
  clock->advanceMs(499);
  EXPECT_TRUE(net_status_is_connect());
  clock->advanceMs(1);
  EXPECT_FALSE(net_status_is_connect());
  clock->advanceMs(1000);  // two more passes, nothing more to say
  // usb0 stays absent here, so eth0 alone is enough to raise the flag again.
  iface("eth0", "running");
  clock->advanceMs(500);
  EXPECT_TRUE(net_status_is_connect());
  const std::string out = testing::internal::GetCapturedStdout();
  size_t plugouts = 0;
  for (size_t at = out.find("plugout"); at != std::string::npos; at = out.find("plugout", at + 1)) ++plugouts;
  EXPECT_EQ(plugouts, 1u);
  EXPECT_NE(out.find("==wyl  have usb0 network plugin\n"), std::string::npos);
  // The clock goes before the uninit, which joins a thread that was asleep on that clock.
  clock.reset();
  net_status_monitor_uninit();  // joins the thread
  // The flag was left true by the last pass and outlives the thread, so it is cleared by hand.
  net_status_set_connect(false);
  EXPECT_FALSE(net_status_is_connect());
}

// Runs without the fixture and so against the real system, which must have lo up. The last name
// has 27 characters, more than the 15 that Linux allows an interface, and must read as absent.
TEST(SocketProbe, LoopbackIsUpAndRunningAndUnknownNamesAreNone) {
  EXPECT_EQ(socket_netlink_status("lo"), 3);
  EXPECT_EQ(socket_netlink_status("nosuchif9"), 0);
  EXPECT_EQ(socket_netlink_status("a-name-longer-than-ifnamsiz"), 0);
}
