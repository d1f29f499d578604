// A character device that never ends until the test ends it: the other side
// of a pseudo-terminal the test holds. Read as a file, it behaves as
// /dev/zero does (no size, no end), but a faulty read of it ends when the
// test closes its side, so the fault fails the test instead of reading for
// minutes into gigabytes.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class EndlessDevice {
 public:
  EndlessDevice() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
  }
  ~EndlessDevice() { end(); }
  EndlessDevice(const EndlessDevice&) = delete;
  EndlessDevice& operator=(const EndlessDevice&) = delete;

  const std::string& path() const { return path_; }
  // Lets a read of the device go: it ends with an error.
  void end() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_;
  std::string path_;
};
