// The launcher fixture plus packages: writes built packages into the device
// root and checks the recovery partition with dd and cmp, the way an engineer
// would on the device.
#pragma once
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "package_builder.h"
#include "recovery_image.h"

class UpdateTest : public LauncherTest {
 public:
  static constexpr char kPackage[] = "/userdata/fw/update.img";

  // Builds the package and places it at a device path.
  BuiltPackage place(const PackageLayout& layout, const std::string& device_path = kPackage);
  // True when the recovery partition holds exactly the given items of the
  // package, one after the other: dd cuts them out, cmp compares.
  bool partition_holds(const BuiltPackage& pkg, const PackageLayout& layout, const std::vector<size_t>& items,
                       const std::string& device_path = kPackage);
};

// Checks that `expected` occur in `out` in this order; an entry starting with
// "re:" is a regular expression for one whole line.
::testing::AssertionResult lines_in_order(const std::string& out, const std::vector<std::string>& expected);
