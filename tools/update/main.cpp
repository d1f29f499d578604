// The update program: the launcher with the machine's real restart bound.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/reboot.h>
#include <unistd.h>

#include "launcher.h"
#include "restart.h"

static int sync_and_restart() {
  // With a device root the device is laid out on a host: restarting would
  // restart the host, not the device.
  const char* root = getenv("DEVICE_ROOT");
  if (root && *root) {
    printf("update: DEVICE_ROOT is set: not restarting this machine\n");
    return 0;
  }
  sync();
  if (reboot(RB_AUTOBOOT) != 0) return -errno;
  return 0;
}

int main(int argc, char** argv) {
  bind_restart(sync_and_restart);
  return update_main(argc, argv);
}
