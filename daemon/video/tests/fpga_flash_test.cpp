// Flash hand-over through the shell: the commands reach "sh" on PATH, where a
// fake records them before the real shell runs them; a fake insmod records
// the module it was asked to insert.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "device_root.h"
#include "fpga_link.h"

namespace {

// The fake tools stand first on PATH and append to one log, so the log shows the commands in the
// order they ran.
class FlashHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    tools = root.root() + "/fake-bin";
    // The command is the second argument, after "-c". The real shell is called by its absolute
    // path, since a plain "sh" would find this fake again and loop.
    writeTool("sh", "printf 'sh: %s\\n' \"$2\" >> \"$FAKE_LOG\"\nexec /bin/sh -c \"$2\"\n");
    writeTool("insmod", "printf 'insmod: %s\\n' \"$*\" >> \"$FAKE_LOG\"\n");
    root.prepare("/sys/class/gpio/gpio106/value");
    root.prepare("/sys/class/gpio/gpio154/value");
    old_path = getenv("PATH");
    setenv("PATH", (tools + ":" + old_path).c_str(), 1);
    setenv("FAKE_LOG", (root.root() + "/fake.log").c_str(), 1);
    // The driver is loaded on the first hold only, and that memory outlives a test, so it is
    // cleared to make each test start unloaded.
    FPGA_ForgetFlashDriver();
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("FAKE_LOG");
  }
  // The script names /bin/sh by absolute path for the same reason as the fake shell, and needs its
  // execute bit to be picked from PATH.
  void writeTool(const std::string& name, const std::string& body) {
    const std::string path = tools + "/" + name;
    root.prepare("/fake-bin/" + name);
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
  }
  std::string fakeLog() {
    std::ifstream in(root.root() + "/fake.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDeviceRoot root;
  std::string tools, old_path;
};

// Both lines must be low before insmod runs. The one load is logged twice, by the shell and by the
// fake insmod; the second hold drives the lines again but loads nothing.
TEST_F(FlashHandOver, HoldDrivesTheLinesThenLoadsTheDriverOnce) {
  FPGA_HoldFlashAccess();
  FPGA_HoldFlashAccess();
  const std::string r = root.root();
  const std::string gpio = "/sys/class/gpio/gpio";
  EXPECT_EQ(fakeLog(), "sh: echo 0 > " + r + gpio + "106/value\n" +      //
                           "sh: echo 0 > " + r + gpio + "154/value\n" +  //
                           "sh: insmod " + r + "/system/lib/modules/m25p80.ko\n" + "insmod: " + r +
                           "/system/lib/modules/m25p80.ko\n" +           //
                           "sh: echo 0 > " + r + gpio + "106/value\n" +  //
                           "sh: echo 0 > " + r + gpio + "154/value\n");
  EXPECT_EQ(root.readFile("/sys/class/gpio/gpio106/value"), "0\n");
  EXPECT_EQ(root.readFile("/sys/class/gpio/gpio154/value"), "0\n");
}

// The log also holds the commands of the hold, so the release is searched for as two adjacent
// lines.
TEST_F(FlashHandOver, ReleaseGivesTheFlashBack) {
  FPGA_HoldFlashAccess();
  FPGA_ReleaseFlashAccess();
  const std::string r = root.root();
  const std::string log = fakeLog();
  EXPECT_NE(log.find("sh: echo 1 > " + r + "/sys/class/gpio/gpio106/value\nsh: echo 1 > " + r +
                     "/sys/class/gpio/gpio154/value\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(root.readFile("/sys/class/gpio/gpio106/value"), "1\n");
  EXPECT_EQ(root.readFile("/sys/class/gpio/gpio154/value"), "1\n");
}

// Unquoted, the path would end at the space and the part after the semicolon would run as a
// command of its own; the value would then never reach the file.
TEST(FlashHandOverQuoting, DeviceRootWithSpacesStaysOneWord) {
  TempDeviceRoot parent;
  const std::string spaced = parent.root() + "/a root; touch x";
  parent.prepare("/a root; touch x/sys/class/gpio/gpio106/value");
  parent.prepare("/a root; touch x/sys/class/gpio/gpio154/value");
  setenv("DEVICE_ROOT", spaced.c_str(), 1);
  FPGA_ReleaseFlashAccess();
  EXPECT_EQ(parent.readFile("/a root; touch x/sys/class/gpio/gpio106/value"), "1\n");
}

}  // namespace
