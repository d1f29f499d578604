/*
 * Creates a pseudo-terminal pair and publishes its device end under a chosen path through a
 * symbolic link.
 */
#include "pty_link.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

bool openLinkedPty(const std::string& link, int master_flags, int* master, int* slave, const char* who) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | master_flags);
  *slave = -1;
  if (*master < 0) return false;
  // The device end can be opened only after grantpt and unlockpt have succeeded.
  const char* slave_name = grantpt(*master) == 0 && unlockpt(*master) == 0 ? ptsname(*master) : nullptr;
  if (slave_name) {
    *slave = open(slave_name, O_RDWR | O_NOCTTY);
    if (*slave >= 0) {
      termios tio{};
      tcgetattr(*slave, &tio);
      cfmakeraw(&tio);
      tcsetattr(*slave, TCSANOW, &tio);
    }
    // A link left by an earlier run would make symlink fail with EEXIST.
    unlink(link.c_str());
    if (symlink(slave_name, link.c_str()) == 0) return true;
    fprintf(stderr, "%s: symlink: %m\n", who);
  }
  if (*slave >= 0) close(*slave);
  close(*master);
  *master = *slave = -1;
  return false;
}
