// Feeds damaged packages to the copy and the check: a valid package with
// header bytes overwritten and its end cut where the input says. Whatever the
// damage, nothing may read or write out of bounds, and what the copy reports
// as done must pass the check.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "package_builder.h"
#include "recovery_image.h"

namespace {

constexpr char kPackage[] = "/userdata/update.img";

struct Root {
  std::string path;
  std::string base;  // the undamaged package

  Root() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-update-fuzz-XXXXXX").string();
    path = mkdtemp(pattern.data());
    setenv("DEVICE_ROOT", path.c_str(), 1);
    std::filesystem::create_directories(path + "/userdata");
    std::filesystem::create_directories(path + "/dev/block/by-name");
    PackageLayout layout{{{"boot", 700}, {"recovery", 20000}, {"recovery", 300}}};
    layout.inner_offset = 0x66;
    base = build_package(layout).bytes;
    // The launcher's progress lines are of no use here.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Root() { std::filesystem::remove_all(path); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Root root;
  if (size < 2) return 0;
  std::string pkg = root.base;
  // First two bytes: where the package ends; then (offset, value) patches into
  // the headers, where the damage matters.
  size_t keep = (size_t(data[0]) << 8 | data[1]) * pkg.size() / 65535;
  const size_t headers = 0x66 + 140 + 3 * 112;
  for (size_t i = 2; i + 2 < size; i += 3) pkg[(size_t(data[i]) << 8 | data[i + 1]) % headers] = char(data[i + 2]);
  pkg.resize(keep);
  std::ofstream(root.path + kPackage, std::ios::binary | std::ios::trunc) << pkg;
  std::ofstream(root.path + "/dev/block/by-name/recovery", std::ios::binary | std::ios::trunc);

  FwPackage written;
  if (WriteFwData(written, kPackage, "recovery") == kFwOk && CheckFwData(written, kPackage, "recovery") != 0) abort();
  return 0;
}
