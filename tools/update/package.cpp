/*
 * Locates an update package on the device, reads ranges out of it and decodes its two headers.
 * GetFwSize settles pkg.path and pkg.size without opening anything; GetFwOffset and GetFileData
 * then read through pkg.file, which the caller must have opened. Ranges and items are checked
 * against pkg.size, so that has to be the size of the open file. The item functions do no I/O and
 * expect a header buffer of kInnerHeaderSize bytes.
 */
#include "package.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "devroot.h"
#include "regular_file.h"

namespace {

// Where a package may sit when the given path does not exist.
const char* const kMountPoints[] = {"/udisk/", "/mnt/udisk/", "/mnt/usb_storage/", "/mnt/sdcard/", "/mnt/external_sd/"};

// Built byte by byte, so neither byte order nor alignment matters: 78 56 34 12 gives 0x12345678.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool is_package_file(const std::string& path) {
  const std::string host = device_path(path);
  if (::access(host.c_str(), F_OK) != 0) return false;
  if (is_regular_file(host.c_str())) return true;
  printf("%s : not a regular file, refused\n", path.c_str());
  return false;
}

int64_t GetFwSize(FwPackage& pkg, const std::string& path) {
  struct stat st;
  if (is_package_file(path)) {
    if (::stat(device_path(path).c_str(), &st) != 0) {
      printf("%s : stat fail, try \n", path.c_str());
      return -1;
    }
    pkg.path = path;
    pkg.size = st.st_size;
    return pkg.size;
  }
  for (const char* mount_point : kMountPoints) {
    std::string candidate = std::string(mount_point) + "update.img";
    printf("===>>>>We will try: %s \n", candidate.c_str());
    if (!is_package_file(candidate)) continue;
    if (::stat(device_path(candidate).c_str(), &st) != 0) {
      printf("%s : stat fail, try  again\n", candidate.c_str());
      return -1;
    }
    pkg.path = candidate;
    pkg.size = st.st_size;
    printf("Get Fw total Size = %lld Bytes\n", static_cast<long long>(pkg.size));
    return pkg.size;
  }
  printf("*** No find valid mount point for 'update.img' ***\n");
  return 0;
}

bool GetFileData(FwPackage& pkg, int64_t offset, uint64_t length, void* buffer) {
  // Testing offset against the size first keeps the subtraction below from going negative. With
  // 100 bytes and offset 90, length 10 passes and 11 fails.
  if (offset < 0 || length == 0 || offset > pkg.size) return false;
  if (length > static_cast<uint64_t>(pkg.size - offset)) return false;
  return pread_full(pkg.file.get(), buffer, length, offset);
}

int64_t GetFwOffset(FwPackage& pkg) {
  uint8_t header[kOuterHeaderSize];
  if (!pread_full(pkg.file.get(), header, sizeof header, 0)) {
    printf("%s<%d> Read update.img failed!\n", __func__, __LINE__);
    return -1;
  }
  if (std::memcmp(header, "RKFW", 4) != 0) return -1;
  return le32(header + kOuterOffsetField);
}

int fw_item_count(const uint8_t* header) {
  // Read as signed: 0xFFFFFFFF becomes -1, which min lets through, so callers must expect a count
  // below 1. A count of 20 becomes 16, and record 15 ends at 140 + 16 * 112 = 1932, the end of the
  // header.
  int32_t count = static_cast<int32_t>(le32(header + kItemCountField));
  return std::min<int32_t>(count, kMaxItems);
}

FwItem fw_item(const uint8_t* header, int index) {
  const uint8_t* record = header + kItemTable + size_t(index) * kItemRecordSize;
  FwItem item;
  const char* name = reinterpret_cast<const char*>(record);
  // A name that fills all 32 bytes has no terminator.
  item.name.assign(name, strnlen(name, 32));
  item.position = le32(record + 96);
  item.size = le32(record + 108);
  // File name byte 55 'H': its last four bytes are the high half of the size.
  if (record[87] == 'H') item.size |= uint64_t(le32(record + 88)) << 32;
  return item;
}

bool fw_item_in_package(const FwPackage& pkg, const FwItem& item) {
  if (pkg.offset < 0 || pkg.size < 0) return false;
  uint64_t size = static_cast<uint64_t>(pkg.size);
  uint64_t start = static_cast<uint64_t>(pkg.offset) + item.position;  // both below 2^32: no overflow
  // Subtracting avoids start + item.size, which could wrap for a 64-bit size.
  return start <= size && item.size <= size - start;
}
