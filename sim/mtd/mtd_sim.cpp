/*
 * Plays a NOR flash on top of a plain file. Each of open, erase, seek, write and read asks
 * takeFault first, so an injected error comes before the file is touched, and failures are
 * returned as negative error codes. MEMERASE reaches erase through ioctl, while write and read
 * work at pos_, which seek sets and they advance. lock_ guards the faults, the log and the host
 * path, but fd_, pos_ and size_ are used without it, so the requests themselves belong on one
 * thread.
 */
#include "mtd_sim.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "devroot.h"

namespace {

// Pads to eight hex digits: 4096 becomes 0x00001000. The array leaves room for 15 characters, and
// a longer value is cut there.
std::string hex8(uint64_t v) {
  char text[16];
  snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(v));
  return text;
}

// Writes the whole range or fails.
bool fillFF(int fd, off_t start, size_t length) {
  static const std::vector<uint8_t> ones(64 * 1024, 0xFF);
  while (length > 0) {
    const size_t n = std::min(length, ones.size());
    const ssize_t w = pwrite(fd, ones.data(), n, start);
    if (w <= 0) return false;
    start += w;
    length -= size_t(w);
  }
  return true;
}

}  // namespace

void MtdSim::note(std::string line) {
  std::lock_guard<std::mutex> g(lock_);
  log_.push_back(std::move(line));
}

// Counts the call against the fault, so it must run exactly once per request. With times 1 and
// after 2, calls one and two return 0, the third returns err and later ones 0 again. A negative
// times is never counted down and lasts until it is replaced or cleared.
int MtdSim::takeFault(Op op) {
  std::lock_guard<std::mutex> g(lock_);
  Fault& f = faults_[int(op)];
  if (f.times == 0) return 0;
  if (f.after > 0) {
    --f.after;
    return 0;
  }
  if (f.times > 0) --f.times;
  return f.err;
}

void MtdSim::injectFailure(Op op, int err, int times, int after) {
  std::lock_guard<std::mutex> g(lock_);
  // Replaces the fault this op had before; other ops keep theirs.
  faults_[int(op)] = Fault{err, times, std::max(0, after)};
}

bool MtdSim::injectFailure(const std::string& fault) {
  // The order must match enum Op, because the index is cast to it.
  static const char* const kOps[] = {"open", "erase", "seek", "write", "read"};
  const size_t at = fault.find('@');
  const std::string op = fault.substr(0, at);
  int after = 0;
  if (at != std::string::npos) {
    const std::string count = fault.substr(at + 1);
    // At most nine digits, so stoi cannot overflow an int: 999999999 still fits.
    if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos) return false;
    after = std::stoi(count);
  }
  for (int i = 0; i < 5; ++i) {
    if (op != kOps[i]) continue;
    injectFailure(Op(i), EIO, -1, after);
    return true;
  }
  return false;
}

void MtdSim::injectShortWrite(size_t count, int times) {
  std::lock_guard<std::mutex> g(lock_);
  shortCount_ = count;
  shortTimes_ = times;
}

void MtdSim::clearFailures() {
  std::lock_guard<std::mutex> g(lock_);
  for (Fault& f : faults_) f = Fault{};
  // shortCount_ may stay, as write looks at it only while shortTimes_ is not 0.
  shortTimes_ = 0;
}

std::vector<std::string> MtdSim::log() const {
  std::lock_guard<std::mutex> g(lock_);
  return log_;
}

void MtdSim::clearLog() {
  std::lock_guard<std::mutex> g(lock_);
  log_.clear();
}

std::string MtdSim::hostPath() const {
  std::lock_guard<std::mutex> g(lock_);
  return host_;
}

int MtdSim::open(const std::string& node, int flags) {
  close();
  const std::string host = device_path(node);
  {
    std::lock_guard<std::mutex> g(lock_);
    // Stored before anything can fail, so hostPath also answers after a failed open.
    host_ = host;
  }
  if (const int err = takeFault(Op::Open)) {
    note("open " + node + " -> " + strerror(err));
    return -err;
  }
  if ((flags & O_ACCMODE) != O_RDWR && (flags & O_ACCMODE) != O_WRONLY) {
    note("open " + node + " read-only");
  } else {
    note("open " + node);
  }
  // Opened for reading and writing whatever flags say, because write reads the old bytes back
  // first. flags only change the log line.
  const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    // An existing file sets the size of the flash; an empty one leaves size_ as it was.
    if (fstat(fd, &st) == 0 && st.st_size > 0) size_ = uint32_t(std::min<off_t>(st.st_size, UINT32_MAX));
    fd_ = fd;
    pos_ = 0;
    return 0;
  }
  if (errno != ENOENT) return -errno;
  // A new flash comes erased (in a device root that may not hold "/dev" yet).
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ignored);
  // O_EXCL makes this fail if the file appeared since the first attempt, so existing contents are
  // never filled over.
  const int created = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (created < 0) return -errno;
  if (!fillFF(created, 0, size_)) {
    const int err = errno ? errno : EIO;
    ::close(created);
    return -err;
  }
  fd_ = created;
  pos_ = 0;
  return 0;
}

void MtdSim::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int MtdSim::erase(uint32_t start, uint32_t length) {
  const std::string what = "erase " + hex8(start) + " " + std::to_string(length);
  if (const int err = takeFault(Op::Erase)) {
    note(what + " -> " + strerror(err));
    return -err;
  }
  // The sum is taken in 64 bits: 0xFFFFF000 + 4096 would wrap to 0 in 32 and pass the check.
  if (length == 0 || start % kEraseSize != 0 || length % kEraseSize != 0 || uint64_t(start) + length > size_) {
    note(what + " -> " + strerror(EINVAL));
    return -EINVAL;
  }
  note(what);
  return fillFF(fd_, start, length) ? 0 : -EIO;
}

int MtdSim::ioctl(unsigned long request, void* arg) {
  if (fd_ < 0) return -EBADF;
  if (request == MEMGETINFO) {
    mtd_info_user info{};
    info.type = MTD_NORFLASH;
    info.flags = MTD_CAP_NORFLASH;
    info.size = size_;
    info.erasesize = kEraseSize;
    info.writesize = 1;
    std::memcpy(arg, &info, sizeof info);
    return 0;
  }
  if (request == MEMERASE) {
    erase_info_user e;
    std::memcpy(&e, arg, sizeof e);
    return erase(e.start, e.length);
  }
  return -ENOTTY;
}

off_t MtdSim::seek(off_t offset) {
  if (fd_ < 0) return -EBADF;
  if (const int err = takeFault(Op::Seek)) {
    note("seek " + hex8(uint64_t(offset)) + " -> " + strerror(err));
    return -err;
  }
  // The end itself is a valid position; a write from there stores 0 bytes.
  if (offset < 0 || offset > off_t(size_)) {
    note("seek " + hex8(uint64_t(offset)) + " -> " + strerror(EINVAL));
    return -EINVAL;
  }
  pos_ = offset;
  return pos_;
}

ssize_t MtdSim::write(const void* data, size_t length) {
  if (fd_ < 0) return -EBADF;
  const std::string what = "write " + hex8(uint64_t(pos_)) + " " + std::to_string(length);
  if (const int err = takeFault(Op::Write)) {
    note(what + " -> " + strerror(err));
    return -err;
  }
  // As the kernel's node does: a write running past the end is cut there.
  size_t n = std::min<size_t>(length, size_t(size_ - pos_));
  {
    std::lock_guard<std::mutex> g(lock_);
    if (shortTimes_ != 0) {
      n = std::min(n, shortCount_);
      if (shortTimes_ > 0) --shortTimes_;
    }
  }
  uint8_t current[4096];
  // All n bytes are checked before one is written, which is why a refusal changes nothing. Bytes
  // beyond a cut or short write are not looked at.
  for (size_t done = 0; done < n;) {
    const size_t part = std::min(n - done, sizeof current);
    if (pread(fd_, current, part, pos_ + off_t(done)) != ssize_t(part)) return -EIO;
    for (size_t i = 0; i < part; ++i) {
      if (current[i] != 0xFF) {
        note(what + " -> not erased at " + hex8(uint64_t(pos_) + done + i));
        return -EIO;
      }
    }
    done += part;
  }
  if (n > 0 && pwrite(fd_, data, n, pos_) != ssize_t(n)) return -EIO;
  note(n == length ? what : what + " -> " + std::to_string(n) + " written");
  pos_ += off_t(n);
  return ssize_t(n);
}

ssize_t MtdSim::read(void* data, size_t length) {
  if (fd_ < 0) return -EBADF;
  if (const int err = takeFault(Op::Read)) {
    note("read " + hex8(uint64_t(pos_)) + " " + std::to_string(length) + " -> " + strerror(err));
    return -err;
  }
  // At the end of the flash n is 0 and the read returns 0. Reads that succeed leave no line in the
  // log.
  const size_t n = std::min<size_t>(length, size_t(size_ - pos_));
  const ssize_t r = pread(fd_, data, n, pos_);
  if (r < 0) return -errno;
  pos_ += r;
  return r;
}

MtdSim& MtdSim_Board() {
  static MtdSim flash;
  // Comes after flash because its initializer uses it. Being static, it reads the environment
  // once, on the first call; an unset or empty variable injects nothing.
  static const bool faulted = [] {
    const char* fault = std::getenv("MTD_SIM_FAULT");
    if (fault && *fault && !flash.injectFailure(fault)) fprintf(stderr, "MTD_SIM_FAULT=%s not understood\n", fault);
    return fault && *fault;
  }();
  (void)faulted;
  return flash;
}
