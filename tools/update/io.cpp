#include "io.h"

#include <errno.h>
#include <unistd.h>

int Fd::close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc;
}

int Fd::sync_and_close() {
  if (fd_ < 0) return 0;
  // A write error a block device reports only at flush time shows up here;
  // nodes that cannot be synced at all (EINVAL) have nothing to flush.
  const bool synced = ::fsync(fd_) == 0 || errno == EINVAL;
  const int rc = close();
  return synced ? rc : -1;
}

namespace {

// Repeats a partial transfer until all len bytes are moved; step(done, left)
// moves bytes from offset done and returns what the system call returned.
template <typename Step>
bool transfer_full(size_t len, Step step) {
  for (size_t done = 0; done < len;) {
    const ssize_t n = step(done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write_full(int fd, const void* buf, size_t len) {
  const char* p = static_cast<const char*>(buf);
  return transfer_full(len, [&](size_t done, size_t left) { return ::write(fd, p + done, left); });
}

bool pwrite_full(int fd, const void* buf, size_t len, off_t offset) {
  const char* p = static_cast<const char*>(buf);
  return transfer_full(len, [&](size_t done, size_t left) {
    return ::pwrite(fd, p + done, left, offset + static_cast<off_t>(done));
  });
}

bool read_full(int fd, void* buf, size_t len) {
  char* p = static_cast<char*>(buf);
  return transfer_full(len, [&](size_t done, size_t left) { return ::read(fd, p + done, left); });
}

bool pread_full(int fd, void* buf, size_t len, off_t offset) {
  char* p = static_cast<char*>(buf);
  return transfer_full(len, [&](size_t done, size_t left) {
    return ::pread(fd, p + done, left, offset + static_cast<off_t>(done));
  });
}
