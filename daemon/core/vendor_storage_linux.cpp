/*
 * Forwards vendor storage calls to a DeviceNode and decides which port callers get: an installed
 * one first, then, in builds with KV_SIMULATORS, the simulator when DEVICE_SIM is set, else the
 * Linux node.
 */
#include <atomic>
#include <cstdlib>

#include "device_node.h"
#include "vendor_storage.h"
#if KV_SIMULATORS
#include "vendor_storage_sim.h"
#endif

namespace {

class LinuxVendorStorage : public VendorStoragePort {
 public:
  int open(const std::string& node) override { return node_.open(node); }
  void close() override { node_.close(); }
  int ioctl(unsigned long request, VendorRequest* arg) override { return node_.ioctl(request, arg); }

 private:
  DeviceNode node_;
};

// Not owned: an installed port must outlive its use here.
std::atomic<VendorStoragePort*> g_installed{nullptr};

}  // namespace

VendorStoragePort& VendorStorage_Linux() {
  static LinuxVendorStorage port;
  return port;
}

void VendorStorage_UsePort(VendorStoragePort* port) { g_installed.store(port); }

VendorStoragePort& VendorStorage_Port() {
  if (VendorStoragePort* port = g_installed.load()) return *port;
#if KV_SIMULATORS
  if (std::getenv("DEVICE_SIM")) return VendorStorageSim_Board();
#endif
  return VendorStorage_Linux();
}
