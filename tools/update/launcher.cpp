/*
 * Turns the command line into a restart that either wipes the device or installs a package. A
 * package named on the command line first has its own recovery written and read back; without a
 * name, the fixed locations are tried and the recovery is left as it is. Failures and unknown
 * actions return -1.
 */
#include "launcher.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "package.h"
#include "recovery_command.h"
#include "recovery_image.h"

namespace {

constexpr char kRecoveryItem[] = "recovery";
constexpr char kUserdataPackage[] = "/userdata/update.img";
constexpr char kSdcardPackage[] = "/sdcard/update.img";

// The recovery that installs the package is the one shipped with it: write it
// and read it back before restarting into it.
int update_with_package(const char* path) {
  // Checked before anything is written, so an overlong path leaves the recovery partition
  // untouched.
  size_t length = std::strlen(path);
  if (length > kMaxPackagePath) {
    printf("Package path too long: %zu characters (at most %zu).\n", length, kMaxPackagePath);
    return -1;
  }
  FwPackage pkg;
  FwResult written = WriteFwData(pkg, path, kRecoveryItem);
  if (written == kFwBreak) {
    printf("Some errors happen, update process break...\n");
    return -1;
  }
  // A failure other than a break or a touched partition is printed, skips the read-back and still
  // goes on to the restart.
  if (written != kFwOk) {
    printf(" Update partition %s fail \n", kRecoveryItem);
    // A partition left half written must not be booted: stay in this system.
    if (written == kFwPartitionTouched) return -1;
  } else if (CheckFwData(pkg, path, kRecoveryItem) != 0) {
    printf(" Check partition %s fail \n", kRecoveryItem);
    return -1;
  }
  return UpdateFromImage(path);
}

}  // namespace

int UpdateFromImage(const char* path) {
  // A path from the caller is used as given; only null starts the search, userdata before sdcard.
  const char* package = path;
  if (!package) {
    if (is_package_file(kUserdataPackage)) {
      package = kUserdataPackage;
    } else {
      printf("%s does not exist! try to use %s to update\n", kUserdataPackage, kSdcardPackage);
      if (!is_package_file(kSdcardPackage)) {
        printf("%s does not exist!\n", kSdcardPackage);
        return -1;
      }
      package = kSdcardPackage;
    }
  }
  printf("find %s\n", package);
  return RebootWithUpdatePackage(package);
}

int update_main(int argc, char** argv) {
  printf("update: Rockchip Update Tool\n");
  if (argc < 2) return RebootWithWipeAll();
  std::string action = argv[1];
  if (action == "factory" || action == "reset") return RebootWithWipeAll();
  if (action == "ota" || action == "update") return argc < 3 ? UpdateFromImage(nullptr) : update_with_package(argv[2]);
  return -1;
}
