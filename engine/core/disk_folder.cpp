/*
 * Walks the relative path with one descriptor, making and opening each folder relative to the one
 * before it.
 */
#include "disk_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

int open_disk_folder(const char* disk, const char* relative) {
  if (!disk || !*disk || !relative) return -1;
  int fd = open(disk, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const char* at = relative; fd >= 0 && *at;) {
    const char* end = strchr(at, '/');
    if (!end) end = at + strlen(at);
    const std::string part(at, end);
    at = *end ? end + 1 : end;
    // Doubled or trailing slashes are skipped: "a//b/" opens a, then b.
    if (part.empty()) continue;
    int next = -1;
    // mkdir never follows a link at its name, and the open refuses one.
    if (part != "." && part != ".." && (mkdirat(fd, part.c_str(), 0755) == 0 || errno == EEXIST))
      next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The parent is closed only after openat has used it; a refused part leaves -1, which ends the
    // loop.
    close(fd);
    fd = next;
  }
  return fd;
}
