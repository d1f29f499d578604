// Reading a Rockchip update.img package: the outer "RKFW" header names where
// the inner "RKAF" image starts; the inner image header lists the items
// (partition images) with their positions and sizes. All numbers little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "io.h"

constexpr size_t kMaxPackagePath = 255;
constexpr size_t kOuterHeaderSize = 102;
constexpr size_t kOuterOffsetField = 33;  // u32: offset of the inner image
constexpr size_t kInnerHeaderSize = 1932;
constexpr size_t kItemCountField = 136;  // s32
constexpr size_t kItemTable = 140;
constexpr size_t kItemRecordSize = 112;
constexpr int kMaxItems = 16;

// The package of one run.
struct FwPackage {
  std::string path;    // as the device names it; empty until found
  int64_t size = 0;    // bytes
  Fd file;             // open while an operation reads it
  int64_t offset = 0;  // of the inner image; -1 when the outer header is not "RKFW"
};

struct FwItem {
  std::string name;   // at most 32 bytes
  uint64_t position;  // from the start of the inner image
  uint64_t size;      // 64-bit when the file name carries the 'H' form
};

// Whether a package can be read at path: a regular file (a link counts as
// what it leads to). A FIFO under the name would hold the open for ever and a
// device node never ends: such a name is said to be refused and counts as no
// package, as a missing one does.
bool is_package_file(const std::string& path);
// Finds the package: path when it is a package file, else "update.img" on the first
// mount point that has one. Fills pkg.path and pkg.size; gives the size, or
// -1 when the status query fails. No package: 0 with pkg.path empty.
int64_t GetFwSize(FwPackage& pkg, const std::string& path);
// Reads length bytes at offset of the open package; false when the range is
// not inside the package or fewer bytes arrive.
bool GetFileData(FwPackage& pkg, int64_t offset, uint64_t length, void* buffer);
// Offset of the inner image from the outer header; -1 when the header cannot
// be read or is not "RKFW".
int64_t GetFwOffset(FwPackage& pkg);

// Item records in an inner image header: the count clamped to the table's 16.
int fw_item_count(const uint8_t* header);
FwItem fw_item(const uint8_t* header, int index);
// True when the item lies inside the package (checked without overflow).
bool fw_item_in_package(const FwPackage& pkg, const FwItem& item);
