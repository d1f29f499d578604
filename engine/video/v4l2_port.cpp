/*
 * Chooses which V4l2Port a capture talks to and supplies the one that calls the kernel. The choice
 * is made again on each v4l2_port() call, so a port has to be installed before a node is opened
 * and stay until it is closed, or a descriptor would reach a port that did not issue it.
 */
#include "v4l2_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#if KV_SIMULATORS
#include "v4l2_sim.h"
#endif

namespace {

class LinuxPort : public V4l2Port {
 public:
  int stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  // O_CLOEXEC keeps a capture node from staying open in programs this process starts.
  int open(const char* path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
  int close(int fd) override { return ::close(fd); }
  int ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
  void* mmap(size_t length, int prot, int flags, int fd, off_t offset) override {
    return ::mmap(nullptr, length, prot, flags, fd, offset);
  }
  int munmap(void* address, size_t length) override { return ::munmap(address, length); }
  int select(int nfds, fd_set* read, fd_set* write, fd_set* except, struct timeval* timeout) override {
    return ::select(nfds, read, write, except, timeout);
  }
};

// Not owned: the installer keeps the port alive while it is set.
std::atomic<V4l2Port*> g_installed{nullptr};

}  // namespace

V4l2Port& V4l2Port_Linux() {
  static LinuxPort port;
  return port;
}

V4l2Port& v4l2_port() {
  if (V4l2Port* port = g_installed.load(std::memory_order_acquire)) return *port;
#if KV_SIMULATORS
  if (std::getenv("DEVICE_SIM")) return V4l2Sim_Board();
#endif
  return V4l2Port_Linux();
}

void v4l2_use_port(V4l2Port* port) { g_installed.store(port, std::memory_order_release); }
