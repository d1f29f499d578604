// Copying the recovery image(s) of an update package into the recovery
// partition and reading them back to verify.
#pragma once
#include "package.h"

constexpr size_t kChunkSize = 16384;

enum FwResult {
  kFwOk = 0,
  kFwFailed = -1,           // nothing of the partition was written
  kFwBreak = -2,            // the package cannot be used at all
  kFwPartitionTouched = -3  // failed after the partition was (partly) written
};

// Copies every item named item_name from the package at path (or the first
// package found on a mount point) into the recovery partition, one after the
// other. Leaves the package's path and size in pkg, and after a whole write
// the package open, so that its check reads the file written from.
FwResult WriteFwData(FwPackage& pkg, const std::string& path, const char* item_name);
// Compares the partition with the items WriteFwData copied (from the package
// it left open, else the one at pkg.path); 0 when equal (also when there is
// no such item), -1 otherwise. The package is closed after.
int CheckFwData(FwPackage& pkg, const std::string& path, const char* item_name);
