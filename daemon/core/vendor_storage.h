// Raw access to the processor's vendor storage node ("/dev/vendor_storage"):
// open, close and one ioctl. Items are addressed by a 16-bit id inside a
// request that carries its own tag and length. The Linux port calls the
// kernel driver; the simulator (sim/vendor_storage) keeps items in a file at
// the node's path under the device root. Failures come back as -errno.
#pragma once
#include <cstdint>
#include <string>

constexpr const char* kVendorStorageNode = "/dev/vendor_storage";
constexpr uint32_t kVendorRequestTag = 0x56524551;  // "QERV"
constexpr unsigned long kVendorReadRequest = 0x40047601;
constexpr unsigned long kVendorWriteRequest = 0x40047602;

// Item ids.
enum : uint16_t {
  VENDOR_SN_ID = 1,
  VENDOR_WIFI_MAC_ID = 2,
  VENDOR_LAN_MAC_ID = 3,
  VENDOR_BT_MAC_ID = 4,
  VENDOR_IMEI_ID = 5,
};

constexpr int kVendorItemMax = 512;

// One request: the tag, the item, its length in bytes (asked for on a read,
// what came back after it) and the bytes.
struct VendorRequest {
  uint32_t tag;
  uint16_t id;
  uint16_t len;
  uint8_t data[kVendorItemMax];
};

class VendorStoragePort {
 public:
  virtual ~VendorStoragePort() = default;
  virtual int open(const std::string& node) = 0;  // 0 or -errno
  virtual void close() = 0;
  virtual int ioctl(unsigned long request, VendorRequest* arg) = 0;  // >= 0 or -errno
};

VendorStoragePort& VendorStorage_Linux();
// Tests: the port the next access uses (nullptr: by the environment, the
// simulator when DEVICE_SIM is set, else the Linux node).
void VendorStorage_UsePort(VendorStoragePort* port);
VendorStoragePort& VendorStorage_Port();
