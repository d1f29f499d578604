/*
 * Makes a disk that runs full on demand: a tmpfs limits the space, a filler file uses it up and is
 * then cut back to free a chosen number of pages, and a listing shows what else lies there.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr size_t kPage = 4096;

}  // namespace

bool mount_small_disk(const std::string& folder, size_t bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    fprintf(stderr, "mount_small_disk %s: %s\n", folder.c_str(), strerror(errno));
    return false;
  }
  return true;
}

bool fill_disk(const std::string& folder, size_t pages_left) {
  const std::string path = folder + "/filler";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Large blocks first, then pages, so that the last page is taken too.
  const std::vector<char> block(64 * kPage, 'f');
  off_t size = 0;
  for (size_t step : {block.size(), kPage}) {
    for (ssize_t n; (n = write(fd, block.data(), step)) > 0;) size += n;
  }
  // errno is still that of the write that ended the loop, so no other call may come in between.
  const bool full = errno == ENOSPC;
  // Rounded down to whole pages before any are given back: 10000 bytes written with pages_left 1
  // keep 8192 - 4096 = 4096. Asking for more pages than were written makes this negative, and the
  // result false.
  const off_t kept = off_t(size_t(size) / kPage * kPage) - off_t(pages_left * kPage);
  const bool ok = full && kept >= 0 && ftruncate(fd, kept) == 0;
  close(fd);
  return ok;
}

std::vector<std::string> files_besides_filler(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (e.is_regular_file() && e.path().filename() != "filler") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}
