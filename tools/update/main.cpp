// The update program: the launcher with the machine's real restart bound.
#include <errno.h>
#include <sys/reboot.h>
#include <unistd.h>

#include "launcher.h"
#include "restart.h"

static int sync_and_restart() {
  sync();
  if (reboot(RB_AUTOBOOT) != 0) return -errno;
  return 0;
}

int main(int argc, char** argv) {
  bind_restart(sync_and_restart);
  return update_main(argc, argv);
}
