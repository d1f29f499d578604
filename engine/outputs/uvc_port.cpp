/*
 * Chooses the object through which the webcam reaches the kernel. An installed port wins;
 * otherwise simulator builds with DEVICE_SIM set use the simulated board, and the rest use the
 * port that forwards to the system calls. Each lookup decides afresh, so a new port serves later
 * lookups while references already fetched still name the old one. Installed ports are never
 * deleted here.
 */
#include "uvc_port.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#if KV_SIMULATORS
#include "uvc_sim.h"
#endif

namespace {

class Linux : public UvcPort {
 public:
  int open(const char* path) override { return ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC); }
  int close(int fd) override { return ::close(fd); }
  int ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
  void* mmap(size_t length, int fd, off_t offset) override {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  }
  int munmap(void* address, size_t length) override { return ::munmap(address, length); }
  int wait(int fd, int timeout_ms, bool* event, bool* writable) override {
    fd_set efds, wfds;
    FD_ZERO(&efds);
    FD_ZERO(&wfds);
    // V4L2 signals events as exceptional conditions and a reusable output buffer as writability,
    // so the descriptor goes into both sets.
    FD_SET(fd, &efds);
    FD_SET(fd, &wfds);
    // 1500 ms becomes 1 s and 500000 us.
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    const int n = ::select(fd + 1, nullptr, &wfds, &efds, &tv);
    // On time-out or error the caller's flags stay as they were.
    if (n > 0) {
      *event = FD_ISSET(fd, &efds);
      *writable = FD_ISSET(fd, &wfds);
    }
    return n;
  }

  int plugSocket() override { return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, 1); }
  int plugBind(int fd, unsigned port_id) override {
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_pid = port_id;
    return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  ssize_t plugSend(int fd, const void* data, size_t length) override {
    // The port id left at 0 addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd, data, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
  }
  ssize_t plugRecv(int fd, void* data, size_t length) override { return ::recv(fd, data, length, 0); }
  int plugClose(int fd) override { return ::close(fd); }
};

std::atomic<UvcPort*> g_installed{nullptr};

}  // namespace

UvcPort& UvcPort_Linux() {
  static Linux port;
  return port;
}

UvcPort& uvc_port() {
  if (UvcPort* port = g_installed.load(std::memory_order_acquire)) return *port;
#if KV_SIMULATORS
  if (std::getenv("DEVICE_SIM")) return UvcSim_Board();
#endif
  return UvcPort_Linux();
}

// Pairs with the acquire load in uvc_port; nullptr restores the default choice.
void uvc_use_port(UvcPort* port) { g_installed.store(port, std::memory_order_release); }
