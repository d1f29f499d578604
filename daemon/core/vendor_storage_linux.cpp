#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "vendor_storage.h"
#include "vendor_storage_sim.h"

namespace {

class LinuxVendorStorage : public VendorStoragePort {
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
  int ioctl(unsigned long request, VendorRequest* arg) override {
    if (fd_ < 0) return -EBADF;
    const int r = ::ioctl(fd_, request, arg);
    return r < 0 ? -errno : r;
  }

 private:
  int fd_ = -1;
};

std::atomic<VendorStoragePort*> g_installed{nullptr};

}  // namespace

VendorStoragePort& VendorStorage_Linux() {
  static LinuxVendorStorage port;
  return port;
}

void VendorStorage_UsePort(VendorStoragePort* port) { g_installed.store(port); }

VendorStoragePort& VendorStorage_Port() {
  if (VendorStoragePort* port = g_installed.load()) return *port;
  if (std::getenv("DEVICE_SIM")) return VendorStorageSim_Board();
  return VendorStorage_Linux();
}
