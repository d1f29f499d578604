// Raw access to the MTD character device that presents the FPGA's
// configuration flash: open, close, one ioctl (MEMGETINFO, MEMERASE), seek,
// write and read, nothing more. The Linux port calls the kernel's node; the
// simulated flash (sim/mtd) answers the same requests over a plain file.
// Failures come back as -errno, not logged: the caller knows what it was
// doing and logs once.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

class MtdPort {
 public:
  virtual ~MtdPort() = default;
  virtual int open(const std::string& node, int flags) = 0;  // 0 or -errno
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual int ioctl(unsigned long request, void* arg) = 0;     // >= 0 or -errno
  virtual off_t seek(off_t offset) = 0;                        // from the start; the offset or -errno
  virtual ssize_t write(const void* data, size_t length) = 0;  // bytes written or -errno
  virtual ssize_t read(void* data, size_t length) = 0;         // bytes read or -errno
};

// The port on the real node; one per process.
MtdPort& MtdPort_Linux();
