// The simulated vendor storage behind "/dev/vendor_storage". The node is a
// plain file under the device root that holds the items, each as a 16-bit id,
// a 16-bit length (both little-endian) and its bytes; the simulator answers
// the driver's read and write requests from it. A missing file is a missing
// node. Hooks let tests make every request fail.
#pragma once
#include <mutex>
#include <string>

#include "vendor_storage.h"

class VendorStorageSim : public VendorStoragePort {
 public:
  int open(const std::string& node) override;
  void close() override;
  int ioctl(unsigned long request, VendorRequest* arg) override;

  void failRequests(int err);  // requests fail with -err; 0 heals
  int requests() const;        // requests answered or refused so far

 private:
  mutable std::mutex lock_;
  std::string file_;
  bool open_ = false;
  int fail_err_ = 0;
  int requests_ = 0;
};

// The one the daemon opens under DEVICE_SIM.
VendorStorageSim& VendorStorageSim_Board();
