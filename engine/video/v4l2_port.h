// Raw access to V4L2 capture nodes: the system calls a capture makes on its
// node, nothing more. The Linux port makes them on the kernel; the simulated
// nodes (sim/v4l2) answer the same requests with the kernel's structures.
// Results and errors as the system calls give them (-1 or MAP_FAILED with
// errno set); nothing is logged here.
#pragma once
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

class V4l2Port {
 public:
  virtual ~V4l2Port() = default;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int open(const char* path, int flags) = 0;
  virtual int close(int fd) = 0;
  virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual void* mmap(size_t length, int prot, int flags, int fd, off_t offset) = 0;
  virtual int munmap(void* address, size_t length) = 0;
  virtual int select(int nfds, fd_set* read, fd_set* write, fd_set* except, struct timeval* timeout) = 0;
};

// The port on the kernel.
V4l2Port& V4l2Port_Linux();

// The port captures use: the one a test installed, else the simulated nodes
// when DEVICE_SIM is set, else the kernel.
V4l2Port& v4l2_port();
// Installs a port for tests; nullptr goes back to the choice by environment.
void v4l2_use_port(V4l2Port* port);
