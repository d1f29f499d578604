/*
 * Opens, binds and closes the socket a listener reads kernel uevents from. With KV_SIMULATORS
 * built in, each call looks at DEVICE_SIM afresh, so the variable must not change between create
 * and close.
 */
#include "uevent_socket.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devroot.h"

#if KV_SIMULATORS
namespace {

bool simulated() { return std::getenv("DEVICE_SIM") != nullptr; }

// Bind and close each rebuild the name, so both must run in the same process: pid 812 with fd 7
// gives "812.7".
std::string simPath(int fd) {
  return device_path("/run/uevent/" + std::to_string(getpid()) + "." + std::to_string(fd));
}

int simBind(int fd) {
  const std::string dir = device_path("/run/uevent");
  const std::string parent = device_path("/run");
  mkdir(parent.c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = simPath(fd);
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  unlink(path.c_str());  // a name left by an earlier process with this pid
  return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

}  // namespace
#endif

int uevent_socket_create(void) {
#if KV_SIMULATORS
  if (simulated()) return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
#endif
  return socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
}

int uevent_socket_bind(int fd) {
#if KV_SIMULATORS
  if (simulated()) return simBind(fd);
#endif
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  // Port id 0 lets the kernel choose a free one, so several listeners can bind.
  addr.nl_pid = 0;
  addr.nl_groups = 0xF;
  return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

void uevent_socket_close(int fd) {
  if (fd < 0) return;
#if KV_SIMULATORS
  // Unlinked while fd is still open: after close another thread could get the same number and bind
  // this very name.
  if (simulated()) unlink(simPath(fd).c_str());
#endif
  close(fd);
}
