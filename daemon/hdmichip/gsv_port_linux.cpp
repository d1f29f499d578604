// The kernel's bridge nodes and sysfs GPIO files. Under DEVICE_SIM a node
// that is a Unix SOCK_SEQPACKET socket is connected to instead of opened: one
// message a request, a write answered by a 4-byte little-endian result taken
// as write()'s, a read head by one message of at most the asked length.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devroot.h"
#include "gsv_port.h"
#include "gsv_transport.h"

namespace {

class LinuxGsvPort : public GsvPort {
 public:
  int open(int node, const std::string& path) override {
    close(node);
    Node& n = nodes_[node];
#if KV_SIMULATORS
    struct stat st;
    if (std::getenv("DEVICE_SIM") && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      return connectSocket(n, path);
#endif
    n.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC, 0770);
    return n.fd < 0 ? -errno : 0;
  }

  void close(int node) override {
    Node& n = nodes_[node];
    if (n.fd >= 0) ::close(n.fd);
    n = Node{};
  }

  long write(int node, const uint8_t* buf, size_t length) override {
    const Node& n = nodes_[node];
    if (!n.socket) {
      const ssize_t r = ::write(n.fd, buf, length);
      return r < 0 ? -errno : long(r);
    }
    const ssize_t r = send(n.fd, buf, length, MSG_NOSIGNAL);
    if (r < 0) return -errno;
    if (buf[0] != 0) return long(r);  // a read head: its data is the answer
    uint8_t answer[4];
    const ssize_t a = recv(n.fd, answer, sizeof answer, 0);
    if (a != 4) return a < 0 ? -errno : -EIO;
    return long(int32_t(uint32_t(answer[0]) | uint32_t(answer[1]) << 8 | uint32_t(answer[2]) << 16 |
                        uint32_t(answer[3]) << 24));
  }

  long read(int node, uint8_t* buf, size_t length) override {
    const Node& n = nodes_[node];
    const ssize_t r = n.socket ? recv(n.fd, buf, length, 0) : ::read(n.fd, buf, length);
    return r < 0 ? -errno : long(r);
  }

  int gpioWrite(int gpio, int level) override {
    char devicePath[64];
    snprintf(devicePath, sizeof devicePath, "/sys/class/gpio/gpio%d/value", gpio);
    const std::string path = device_path(devicePath);
    // The value is always one digit and a line end, so it is written over
    // the old one without truncating (a sysfs file ignores truncation; a
    // plain file on the host would flush on every truncate-and-rewrite).
    // Non-blocking: a simulated line with nobody reading it fails at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -errno;
    char text[8];
    const int n = snprintf(text, sizeof text, "%d\n", level);
    const ssize_t w = ::write(fd, text, size_t(n));
    const int err = errno;
    ::close(fd);
    if (w != n) return w < 0 ? -err : -EIO;
    return 0;
  }

 private:
  struct Node {
    int fd = -1;
    bool socket = false;
  };

#if KV_SIMULATORS
  static int connectSocket(Node& n, const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -ENAMETOOLONG;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -errno;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      const int err = errno;
      ::close(fd);
      return -err;
    }
    const timeval timeout{2, 0};  // a bridge that stops answering must not hold the device mutex
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    n.fd = fd;
    n.socket = true;
    return 0;
  }
#endif

  Node nodes_[kGsvNodes];
};

}  // namespace

GsvPort& GsvPort_Linux() {
  static LinuxGsvPort port;
  return port;
}
