// Raw access to the SPI device node that carries the FPGA link: open, close
// and one ioctl, nothing more. The Linux port calls the kernel's spidev driver;
// the simulated FPGA (sim/fpga) answers the same spidev requests and decodes
// the bytes of each transfer. Failures come back as -errno, not logged: the
// caller knows what it was doing and logs once.
#pragma once
#include <string>

class SpiPort {
 public:
  virtual ~SpiPort() = default;
  virtual int open(const std::string& node) = 0;  // 0 or -errno
  virtual void close() = 0;
  virtual int ioctl(unsigned long request, void* arg) = 0;  // >= 0 or -errno
};

// The port on the real spidev node; one per process.
SpiPort& SpiPort_Linux();
