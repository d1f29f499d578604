#include "serial_number.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "devroot.h"
#include "vendor_storage.h"

namespace {

constexpr int kNotOpened = INT32_MIN;

// Opens the node, runs one request and closes it again: the request's result,
// or kNotOpened (printed).
int request(unsigned long code, VendorRequest* req) {
  VendorStoragePort& port = VendorStorage_Port();
  if (port.open(device_path(kVendorStorageNode)) < 0) {
    printf("open sn file fail\r\n");
    return kNotOpened;
  }
  const int result = port.ioctl(code, req);
  port.close();
  return result;
}

}  // namespace

int Sn_Read(char* buffer, int maximum) {
  if (maximum < 0) maximum = 0;
  VendorRequest req{};
  req.tag = kVendorRequestTag;
  req.id = VENDOR_SN_ID;
  req.len = kSerialNumberBytes;
  const int result = request(kVendorReadRequest, &req);
  if (result < 0) {
    if (result != kNotOpened) printf("read sn error %d\n", result);
    std::memset(buffer, 0, size_t(maximum));
    return -1;
  }
  const int count = req.len < maximum ? req.len : maximum;
  std::memcpy(buffer, req.data, size_t(count));
  return count;
}

int Sn_Write(const uint8_t* data, int length) {
  // The item is as long as a read asks for; more would run past the request.
  if (length < 0 || length > kSerialNumberBytes) {
    printf("write sn error: %d bytes refused (at most %d)\n", length, kSerialNumberBytes);
    return -1;
  }
  VendorRequest req{};
  req.tag = kVendorRequestTag;
  req.id = VENDOR_SN_ID;
  req.len = uint16_t(length);
  std::memcpy(req.data, data, size_t(length));
  const int result = request(kVendorWriteRequest, &req);
  if (result < 0) {
    if (result != kNotOpened) printf("write sn error %d\n", result);
    return -1;
  }
  return length;
}
