// The USB disks as the disk table sees them: a fake `df` first on PATH that
// prints what the test lists, under a device root, for the object's life.
#pragma once
#include <string>

#include "device_root.h"

class FakeDf {
 public:
  explicit FakeDf(const TempDeviceRoot& root);
  ~FakeDf();  // PATH as it was
  FakeDf(const FakeDf&) = delete;
  FakeDf& operator=(const FakeDf&) = delete;

  // The lines df prints ("/dev/sdx1 30G 1.0G 29G 4% <mount>\n" a disk).
  void list(const std::string& lines) const;

 private:
  const TempDeviceRoot& root_;
  std::string old_path_;
};
