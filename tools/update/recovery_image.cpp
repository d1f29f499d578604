/*
 * Copies the items of one name from an update package into the recovery partition, then compares
 * the partition with the package. A successful WriteFwData returns with pkg.file open; CheckFwData
 * goes through the same open_package, which reuses that descriptor, and closes it when done. Both
 * take the items in table order, in chunks of at most kChunkSize, and let the partition's file
 * position advance by itself, so the images lie back to back from the partition's first byte.
 */
#include "recovery_image.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "devroot.h"
#include "regular_file.h"

namespace {

constexpr char kRecoveryPartition[] = "/dev/block/by-name/recovery";

// Opens the package, unless a write before left it open for its check, and
// reads its inner image header; false after printing why.
bool open_package(FwPackage& pkg, const char* caller, int line, std::vector<uint8_t>& header) {
  // Looked at when found; opened without waiting, as the name may have been
  // given to a FIFO or a device node since, or to another file: its size is
  // the size of what was opened, and a check reads the file written from.
  if (!pkg.file.ok()) {
    // Cleared so that the message below can tell a system error from a refusal that leaves errno
    // at 0.
    errno = 0;
    pkg.file.reset(open_regular_file(device_path(pkg.path).c_str()));
    struct stat st;
    if (pkg.file.ok() && fstat(pkg.file.get(), &st) == 0) pkg.size = st.st_size;
  }
  if (!pkg.file.ok()) {
    printf("%s<%d> Open %s failed! Error:%s\n", caller, line, pkg.path.c_str(),
           errno ? strerror(errno) : "not a regular file");
    return false;
  }
  pkg.offset = GetFwOffset(pkg);
  printf("m_fwOffset = 0x%08x \n", static_cast<uint32_t>(pkg.offset));
  header.assign(kInnerHeaderSize, 0);
  // An offset of -1 is not tested on its own: GetFileData refuses negative offsets, so a bad outer
  // header ends here, as does a package with fewer than 1932 bytes after the offset.
  if (!GetFileData(pkg, pkg.offset, header.size(), header.data())) {
    printf("### GetData error ###\n");
    pkg.file.close();
    return false;
  }
  return true;
}

// Keeps duplicates and table order. Writing and checking both rely on this one sequence, since the
// partition holds no marks between images.
std::vector<FwItem> items_named(const std::vector<uint8_t>& header, const char* name) {
  std::vector<FwItem> items;
  for (int i = 0; i < fw_item_count(header.data()); ++i) {
    FwItem item = fw_item(header.data(), i);
    if (item.name == name) items.push_back(item);
  }
  return items;
}

// Gives null instead of throwing when memory runs out, so callers must test the result.
std::unique_ptr<uint8_t[]> chunk_buffer() {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunkSize]);
  if (!buffer) printf("Error, No enough memory!!!\n");
  return buffer;
}

void print_enter(const char* function, const char* what, const char* item_name) {
  printf("### %s() Enter \n", function);
  printf("===========================\n");
  printf("  %s %s start\n", what, item_name);
}

}  // namespace

FwResult WriteFwData(FwPackage& pkg, const std::string& path, const char* item_name) {
  print_enter(__func__, "update", item_name);
  pkg.file.close();  // a package found anew
  if (GetFwSize(pkg, path) < 0) {
    printf("GetFwSize %s Error\n", path.c_str());
    return kFwBreak;
  }
  // GetFwSize gives 0 both for no package and for an empty file. In a pkg that starts out blank,
  // the path tells them apart; the empty file then fails in open_package.
  if (pkg.path.empty()) {
    printf("### Error : Not find update.img ### \n");
    return kFwBreak;
  }

  std::vector<uint8_t> header;
  if (!open_package(pkg, __func__, __LINE__, header)) return kFwBreak;
  // The count is signed and can be negative, hence not a plain test for 0.
  if (fw_item_count(header.data()) <= 0) {
    printf("### ERROR:DownloadImage-->No Found item ###\n");
    pkg.file.close();
    return kFwBreak;
  }
  // Closes the package, so that a file left open means a whole write.
  auto fail = [&](FwResult result) {
    pkg.file.close();
    printf("\n================== Update %s Fail ==============\n", item_name);
    return result;
  };

  std::vector<FwItem> items = items_named(header, item_name);
  if (items.empty()) {
    printf("## Not found %s in update.img ##\n", item_name);
    return fail(kFwFailed);
  }
  // An item reaching past the package would leave the partition half written:
  // find that out before the first byte goes in.
  for (const FwItem& item : items) {
    if (!fw_item_in_package(pkg, item)) {
      printf("ERROR:RKA_File_Download-->GetFileData failed\n");
      return fail(kFwFailed);
    }
  }
  std::unique_ptr<uint8_t[]> buffer = chunk_buffer();
  if (!buffer) return fail(kFwFailed);

  Fd partition(::open(device_path(kRecoveryPartition).c_str(), O_WRONLY | O_CLOEXEC));
  if (!partition.ok()) {
    printf("%s<%d> Open %s failed! Error:%s\n", __func__, __LINE__, kRecoveryPartition, strerror(errno));
    pkg.file.close();
    return kFwFailed;
  }
  // From the first write on, a failure may leave a partition that no longer
  // holds a working recovery.
  bool touched = false;
  for (const FwItem& item : items) {
    printf("fileBufferSize = 0x%08" PRIx64 " \n", item.size);
    int64_t start = pkg.offset + static_cast<int64_t>(item.position);
    for (uint64_t done = 0; done < item.size;) {
      // The minimum is taken in 64 bits before narrowing, so a size above 4 GiB is not cut where
      // size_t has 32 bits. An item of 40000 bytes goes in chunks of 16384, 16384 and 7232; an
      // empty item skips the loop and counts as written.
      size_t length = static_cast<size_t>(std::min<uint64_t>(kChunkSize, item.size - done));
      if (!GetFileData(pkg, start + static_cast<int64_t>(done), length, buffer.get())) {
        printf("ERROR:RKA_File_Download-->GetFileData failed\n");
        // A failed read of the very first chunk leaves the partition as it was; after any write
        // the caller has to know that it changed.
        return fail(touched ? kFwPartitionTouched : kFwFailed);
      }
      // Set before the write, because a write that fails may already have stored part of the
      // chunk.
      touched = true;
      if (!write_full(partition.get(), buffer.get(), length)) {
        printf("### Write Error !!!\n");
        return fail(kFwPartitionTouched);
      }
      printf("=");
      done += length;
    }
    printf("\n================== Update %s Success ==============\n", item_name);
  }
  // A device can report a write error as late as the sync, so kFwOk has to wait for it.
  if (partition.sync_and_close() != 0) {
    printf("### Write Error !!!\n");
    return fail(kFwPartitionTouched);
  }
  // Left open: the check compares the partition with the file written from.
  return kFwOk;
}

int CheckFwData(FwPackage& pkg, const std::string& path, const char* item_name) {
  print_enter(__func__, "Check", item_name);
  // Path and size come from the earlier WriteFwData through pkg; the path argument serves only for
  // this message.
  if (pkg.size < 0) {
    printf("get %s file size Error\n", path.c_str());
    return -1;
  }
  if (pkg.path.empty()) {
    printf("### Error : Not find update.img ### \n");
    return -1;
  }
  std::vector<uint8_t> header;
  // Reads the header again even when the file is still open, and opens pkg.path when it is not.
  if (!open_package(pkg, __func__, __LINE__, header)) return -1;
  Fd partition(::open(device_path(kRecoveryPartition).c_str(), O_RDONLY | O_CLOEXEC));
  if (!partition.ok()) {
    printf("%s<%d> Open %s failed! Error:%s\n", __func__, __LINE__, kRecoveryPartition, strerror(errno));
    pkg.file.close();
    return -1;
  }
  auto fail = [&]() {
    pkg.file.close();
    printf("\n================== Check %s Fail ==================\n", item_name);
    return -1;
  };
  std::unique_ptr<uint8_t[]> expected = chunk_buffer();
  std::unique_ptr<uint8_t[]> actual = chunk_buffer();
  if (!expected || !actual) return fail();

  for (const FwItem& item : items_named(header, item_name)) {
    printf("fileBufferSize = 0x%08" PRIx64 " \n", item.size);
    // Repeated here because the package may have been opened afresh, with another size and header.
    if (!fw_item_in_package(pkg, item)) {
      printf("ERROR:RKA_File_Download-->GetFileData failed\n");
      return fail();
    }
    int64_t start = pkg.offset + static_cast<int64_t>(item.position);
    for (uint64_t done = 0; done < item.size;) {
      size_t length = static_cast<size_t>(std::min<uint64_t>(kChunkSize, item.size - done));
      if (!GetFileData(pkg, start + static_cast<int64_t>(done), length, expected.get())) {
        printf("ERROR:RKA_File_Download-->GetFileData failed\n");
        return fail();
      }
      // Reads on from where the last chunk ended, across items too: after an item of 5000 bytes,
      // the next is compared from partition byte 5000. Skipping part of an item would put all
      // later comparisons out of step.
      if (!read_full(partition.get(), actual.get(), length)) {
        printf("### Read from flash Error !!!\n");
        return fail();
      }
      if (std::memcmp(expected.get(), actual.get(), length) != 0) return fail();
      printf("=");
      done += length;
    }
    printf("\n================== Check %s Success ==============\n", item_name);
  }
  pkg.file.close();
  return 0;
}
