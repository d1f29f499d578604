// What the webcam reaches of the kernel: the UVC gadget's V4L2 output node
// (its ioctls, buffer mappings and the wait for events and free buffers) and
// the USB gadget driver's plug channel (netlink protocol 1). The Linux port
// makes the system calls; the simulated gadget (sim/uvc) answers the same
// calls with the same structures. Results as the system calls give them
// (-1 with errno).
#pragma once
#include <sys/types.h>

#include <cstddef>

class UvcPort {
 public:
  virtual ~UvcPort() = default;
  // The node.
  virtual int open(const char* path) = 0;  // read-write, non-blocking
  virtual int close(int fd) = 0;
  virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual void* mmap(size_t length, int fd, off_t offset) = 0;  // shared read-write
  virtual int munmap(void* address, size_t length) = 0;
  // Waits at most timeout_ms for a pending event (exception) or a buffer to
  // take back (writable): >0 with the flags set, 0 on time-out, -1 on error.
  virtual int wait(int fd, int timeout_ms, bool* event, bool* writable) = 0;

  // The plug channel: a socket bound to a port id, a send to the kernel and
  // blocking receives (a receive time-out set with setsockopt applies).
  virtual int plugSocket() = 0;
  virtual int plugBind(int fd, unsigned port_id) = 0;
  virtual ssize_t plugSend(int fd, const void* data, size_t length) = 0;
  virtual ssize_t plugRecv(int fd, void* data, size_t length) = 0;
  virtual int plugClose(int fd) = 0;
};

UvcPort& UvcPort_Linux();
// The port in use: the one a test installed, else the simulated gadget when
// DEVICE_SIM is set, else the kernel.
UvcPort& uvc_port();
void uvc_use_port(UvcPort* port);
