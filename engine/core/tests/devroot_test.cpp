/*
 * Runs device_path over a table of DEVICE_ROOT values and paths, one test per row, setting or
 * clearing the variable before each call.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "devroot.h"

struct RootCase {
  const char* root;  // nullptr: unset
  const char* path;
  const char* mapped;
};

class DeviceRoot : public ::testing::TestWithParam<RootCase> {
 protected:
  // The environment belongs to the whole process, so a root left set would leak into later tests.
  void TearDown() override { unsetenv("DEVICE_ROOT"); }
};

TEST_P(DeviceRoot, MapsAbsolutePaths) {
  const RootCase& c = GetParam();
  if (c.root)
    setenv("DEVICE_ROOT", c.root, 1);
  else
    unsetenv("DEVICE_ROOT");
  EXPECT_EQ(device_path(c.path), c.mapped);
}

// The last two rows differ by one letter: a path already under the root stays, while /tmp/rx
// merely shares its leading characters and is mapped.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceRoot,
    ::testing::Values(RootCase{nullptr, "/usr/sddata/UserPref.sav", "/usr/sddata/UserPref.sav"},
                      RootCase{"", "/dev/ttyS8", "/dev/ttyS8"},
                      RootCase{"/", "/dev/ttyS8", "/dev/ttyS8"},
                      RootCase{"/tmp/r", "/dev/ttyS8", "/tmp/r/dev/ttyS8"},
                      RootCase{"/tmp/r/", "/usr/sddata/save0.sav", "/tmp/r/usr/sddata/save0.sav"},
                      RootCase{"/tmp/r", "relative/file", "relative/file"},
                      RootCase{"/tmp/r", "/tmp/r/usr/sddata/x", "/tmp/r/usr/sddata/x"},
                      RootCase{"/tmp/r", "/tmp/rx/y", "/tmp/r/tmp/rx/y"}));
