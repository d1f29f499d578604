/*
 * Forwards each port request to the matching system call on one descriptor and turns a -1 result
 * into -errno at once, before another call can change errno. Open has to succeed before the other
 * requests can work.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "devroot.h"
#include "mtd_port.h"

namespace {

class LinuxMtdPort : public MtdPort {
 public:
  int open(const std::string& node, int flags) override {
    // Reopening would otherwise leak the earlier descriptor.
    close();
    fd_ = ::open(device_path(node).c_str(), flags);
    return fd_ < 0 ? -errno : 0;
  }
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    // Makes a repeated close harmless and isOpen false.
    fd_ = -1;
  }
  bool isOpen() const override { return fd_ >= 0; }
  int ioctl(unsigned long request, void* arg) override {
    const int r = ::ioctl(fd_, request, arg);
    return r < 0 ? -errno : r;
  }
  off_t seek(off_t offset) override {
    const off_t r = ::lseek(fd_, offset, SEEK_SET);
    return r < 0 ? -errno : r;
  }
  ssize_t write(const void* data, size_t length) override {
    const ssize_t r = ::write(fd_, data, length);
    // A short count is passed on as it is, not retried.
    return r < 0 ? -errno : r;
  }
  ssize_t read(void* data, size_t length) override {
    const ssize_t r = ::read(fd_, data, length);
    return r < 0 ? -errno : r;
  }

 private:
  int fd_ = -1;
};

}  // namespace

MtdPort& MtdPort_Linux() {
  static LinuxMtdPort port;
  return port;
}
