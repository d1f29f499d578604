/*
 * Opens, reads and creates files while refusing whatever is not a regular file. Opens of existing
 * files are made without waiting, and the type is then checked on the descriptor itself, which a
 * change of the path can no longer affect. The stream and whole-file readers build on that
 * descriptor and close it when they fail. Creation instead walks the path folder by folder, so
 * that no link is followed on the way.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

// False also for a null path or one that cannot be looked up, so it is not the opposite of
// is_regular_file.
bool is_special_file(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

bool is_regular_file(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// What an open that did not wait (O_NONBLOCK) opened, kept when it is a
// regular file (its reads and writes then wait as usual), else closed: -1.
int keepIfRegular(int fd) {
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  close(fd);
  return -1;
}

}  // namespace

int open_regular_file(const char* path) {
  // Looked at before the open as well, because merely opening a device node may act on it.
  if (!is_regular_file(path)) return -1;
  return keepIfRegular(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

FILE* fopen_regular_file(const char* path) {
  const int fd = open_regular_file(path);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  // A failed fdopen leaves the descriptor open; after a success it belongs to the stream and
  // fclose closes it.
  if (!f) close(fd);
  return f;
}

bool read_regular_file(const char* path, size_t max_bytes, std::vector<uint8_t>* bytes) {
  if (!bytes) return false;
  bytes->clear();
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_size >= 0 && uint64_t(st.st_size) <= max_bytes;
  // Read to the end, one byte past the bound at most: a file that grows
  // while it is read ends the read as one too large, never an endless one.
  if (ok) bytes->resize(size_t(st.st_size) + 1 <= max_bytes ? size_t(st.st_size) + 1 : max_bytes + 1);
  size_t got = 0;
  while (ok) {
    // A full buffer does not yet mean the end of the file. An unchanged 10-byte file gets 11 bytes
    // of room, so the next read returns 0 and ends the loop; if it has grown to fill them, the
    // buffer grows to at most max_bytes + 1.
    if (got == bytes->size()) {
      if (got > max_bytes) break;
      bytes->resize(std::min(max_bytes + 1, got * 2 + 4096));
    }
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    got += size_t(n);
  }
  close(fd);
  // The break at a full buffer leaves ok true, so the size is judged here.
  ok = ok && got <= max_bytes;
  bytes->resize(ok ? got : 0);
  if (!ok) bytes->shrink_to_fit();
  return ok;
}

int open_regular_file_to_write(const char* path, int flags) {
  if (!path) return -1;
  return keepIfRegular(open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666));
}

FILE* fopen_regular_file_to_write(const char* path, int flags) {
  const int fd = open_regular_file_to_write(path, flags);
  if (fd < 0) return nullptr;
  // In fdopen the mode "wb" does not truncate; only O_TRUNC in flags empties the file.
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

int create_new_regular_file(const char* path, int flags) {
  if (!path || !*path) {
    errno = EINVAL;
    return -1;
  }
  // O_PATH gives a handle that serves only as the starting point for the openat calls below.
  int folder = open(*path == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const char* at = path;
  for (;;) {
    while (*at == '/') ++at;
    const char* end = strchr(at, '/');
    if (!end) break;  // `at` is the file's own name
    const std::string part(at, end);
    at = end;
    if (folder < 0 || part == ".") continue;
    // Each folder is opened relative to the one before: "/a/./b/c" opens "/", "a" and "b", then
    // creates "c" in "b". A ".." part is refused with ELOOP.
    const int next = part == ".." ? -1 : openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved because close may change errno. Once a part fails, the remaining ones are skipped and
    // this error stands.
    const int error = part == ".." ? ELOOP : errno;
    close(folder);
    folder = next;
    if (folder < 0) errno = error;
  }
  if (folder < 0) return -1;
  // A path ending in a slash leaves no name here and is refused.
  if (!*at || strcmp(at, ".") == 0 || strcmp(at, "..") == 0) {
    close(folder);
    errno = EINVAL;
    return -1;
  }
  const int fd = openat(folder, at, O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
  const int error = errno;
  close(folder);
  errno = error;
  return fd;
}
