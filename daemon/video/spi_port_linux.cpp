#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "spi_port.h"

namespace {

class LinuxSpiPort : public SpiPort {
 public:
  int open(const std::string& node) override {
    close();
    fd_ = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    return fd_ < 0 ? -errno : 0;
  }
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int ioctl(unsigned long request, void* arg) override {
    if (fd_ < 0) return -EBADF;
    int r = ::ioctl(fd_, request, arg);
    return r < 0 ? -errno : r;
  }

 private:
  int fd_ = -1;
};

}  // namespace

SpiPort& SpiPort_Linux() {
  static LinuxSpiPort port;
  return port;
}
