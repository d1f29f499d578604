// Raw descriptor I/O for the launcher: an owning descriptor and whole-buffer
// reads and writes that retry interrupted and partial transfers, so that a
// short count left over means a real error or the end of the file.
#pragma once
#include <sys/types.h>

#include <cstddef>

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  bool ok() const { return fd_ >= 0; }
  int get() const { return fd_; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  // 0, or -1 when the kernel reports a deferred write error at close.
  int close();
  // fsync, then close: -1 when either fails.
  int sync_and_close();

 private:
  int fd_;
};

bool write_full(int fd, const void* buf, size_t len);
bool pwrite_full(int fd, const void* buf, size_t len, off_t offset);
// False on an error or when the file ends before len bytes.
bool read_full(int fd, void* buf, size_t len);
bool pread_full(int fd, void* buf, size_t len, off_t offset);
