// A USB disk mounted at /media/udisk/sda1 under the device root, as a fake
// `df` lists it to the engine's disk table (none with `mounted` false).
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "device_root.h"
#include "udisk_ctrl.h"

inline void mountDisk(const TempDeviceRoot& root, bool mounted) {
  root.writeFile("/fake/bin/df", "#!/bin/sh\nexec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
  chmod((root.root() + "/fake/bin/df").c_str(), 0755);
  const std::string path = std::getenv("PATH");
  setenv("PATH", (root.root() + "/fake/bin:" + path).c_str(), 1);
  root.writeFile("/tmp/.scan", "");  // the scan's scratch file goes there
  root.writeFile("/fake/df.txt",
                 mounted ? "/dev/sdx1 30G 1.0G 29G 4% " + root.prepare("/media/udisk/sda1") + "\n" : "");
  udisk_ctrl_get_mount_udisk_info();
  setenv("PATH", path.c_str(), 1);
}
