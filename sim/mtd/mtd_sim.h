// The simulated configuration flash behind "/dev/mtd0": a plain file at that
// path under the device root (16 MiB of 0xFF when it is created) that answers
// the MTD requests of the daemon's flash writer. Erasing sets whole 4096-byte
// blocks to 0xFF; a write over any byte that is not 0xFF fails and changes
// nothing, so a writer that forgets to erase is caught. Failures of open,
// erase, seek, write and read can be injected, and every request is logged
// ("open /dev/mtd0", "erase 0x00001000 4096",
// "write 0x00000380 1024", a failure with " -> " and its error).
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "mtd_port.h"

class MtdSim : public MtdPort {
 public:
  static constexpr uint32_t kDefaultSize = 16u << 20;
  static constexpr uint32_t kEraseSize = 4096;

  explicit MtdSim(uint32_t size = kDefaultSize) : size_(size) {}
  ~MtdSim() override { close(); }
  MtdSim(const MtdSim&) = delete;
  MtdSim& operator=(const MtdSim&) = delete;

  int open(const std::string& node, int flags) override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }
  int ioctl(unsigned long request, void* arg) override;
  off_t seek(off_t offset) override;
  ssize_t write(const void* data, size_t length) override;
  ssize_t read(void* data, size_t length) override;

  enum class Op { Open, Erase, Seek, Write, Read };
  // The next `times` calls of op fail with -err (times < 0: every call),
  // after `after` more calls of op succeed.
  void injectFailure(Op op, int err, int times = 1, int after = 0);
  // A failure as a process's environment names it, "OP" or "OP@AFTER" (OP
  // one of open, erase, seek, write, read): every call of OP fails with EIO
  // once AFTER calls have succeeded. False, nothing injected, for another text.
  bool injectFailure(const std::string& fault);
  // The next `times` writes store only their first `count` bytes and return count.
  void injectShortWrite(size_t count, int times = 1);
  void clearFailures();

  std::vector<std::string> log() const;
  void clearLog();
  // The backing file of the last open (empty before).
  std::string hostPath() const;
  uint32_t size() const { return size_; }

 private:
  struct Fault {
    int err = 0;
    int times = 0;
    int after = 0;  // calls that still succeed first
  };
  int takeFault(Op op);  // 0, or the error to fail with
  void note(std::string line);
  int erase(uint32_t start, uint32_t length);

  uint32_t size_;
  int fd_ = -1;
  off_t pos_ = 0;
  std::string host_;
  mutable std::mutex lock_;  // faults and log: a test may look from another thread
  Fault faults_[5];
  size_t shortCount_ = 0;
  int shortTimes_ = 0;
  std::vector<std::string> log_;
};

// The flash of the simulated board: the one the daemon opens when DEVICE_SIM
// is set, failing as MTD_SIM_FAULT names (see injectFailure), so that a
// whole daemon can be run against a flash that breaks.
MtdSim& MtdSim_Board();
