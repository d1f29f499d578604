// Raw access to what carries the HDMI chips' register traffic: the kernel's
// three I2C bridge nodes and the GPIO lines that reset the chips and select
// which chip a bridge talks to. The Linux port opens the nodes and writes the
// sysfs GPIO files; the simulated chips (sim/hdmichip) answer the same calls
// in this process. Failures come back as -errno, not logged: the transport
// knows what it was doing and logs once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class GsvPort {
 public:
  virtual ~GsvPort() = default;
  // Node 0-2 at its device path (already under the device root): 0 or -errno.
  virtual int open(int node, const std::string& path) = 0;
  virtual void close(int node) = 0;
  // One request (a 13-byte head, and a write's data) in one write(); a read
  // head is followed by one read() of the data. Bytes moved or -errno.
  virtual long write(int node, const uint8_t* buf, size_t length) = 0;
  virtual long read(int node, uint8_t* buf, size_t length) = 0;
  // "/sys/class/gpio/gpio<n>/value" set to 0 or 1: 0 or -errno.
  virtual int gpioWrite(int gpio, int level) = 0;
};

// The port on the kernel's nodes and sysfs files; one per process. Under
// DEVICE_SIM a node that is a Unix SOCK_SEQPACKET socket is connected to
// instead of opened (the simulated chips in a program of their own).
GsvPort& GsvPort_Linux();
