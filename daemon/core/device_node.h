// One device node held open for raw ioctl calls: what the Linux ports that
// reach a kernel driver (vendor storage, spidev) share. Failures come back as
// -errno, not logged: the caller knows what it was doing and logs once.
#pragma once
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

class DeviceNode {
 public:
  DeviceNode() = default;
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;
  ~DeviceNode() { close(); }

  // Closes what was open first; 0 or -errno.
  int open(const std::string& node) {
    close();
    fd_ = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    return fd_ < 0 ? -errno : 0;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // >= 0 or -errno; -EBADF while nothing is open.
  int ioctl(unsigned long request, void* arg) {
    if (fd_ < 0) return -EBADF;
    const int r = ::ioctl(fd_, request, arg);
    return r < 0 ? -errno : r;
  }

 private:
  int fd_ = -1;
};
