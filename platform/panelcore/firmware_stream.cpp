/*
 * Sends a firmware stream to the device over UDP in fixed-size blocks, each confirmed before the
 * next goes out. Blocks are built by the update tool, which hands its record back through a
 * signal; the sender numbers it, sends it and waits for the matching reply. A single background
 * thread runs such jobs, one at a time, and a shared cancel flag reaches down into the wait for a
 * reply.
 */
#include "firmware_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "dal_updatetool.h"
#include "disk_files.h"
#include "record_carrier.h"

namespace panelcore {

namespace {

// The receiver reads the kind of each image from its header; the blocks
// themselves only need a kind it takes as stream data.
constexpr int kStreamKind = FPGA;
constexpr int kChip = 0;

using Clock = std::chrono::steady_clock;

class Socket {
 public:
  Socket(const std::string& host, int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    // Connecting a UDP socket sends nothing: it fixes the peer, so send needs no address and
    // datagrams from other senders are not received. The host has to be a numeric IPv4 address, as
    // inet_pton resolves no names.
    if (fd_ >= 0 && (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1 ||
                     connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool send(const QByteArray& bytes) { return ::send(fd_, bytes.constData(), size_t(bytes.size()), 0) == bytes.size(); }
  // The reply frame with this sequence and command 0x9A; false when none
  // came before the deadline or the cancel.
  bool reply(uint8_t seq, Clock::time_point deadline, const std::atomic<bool>* cancel, uint8_t frame[8]) {
    char buffer[64];
    for (;;) {
      if (cancel && *cancel) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 100 ms at a time so that a cancel is noticed long before a distant deadline.
      if (poll(&p, 1, int(std::min<long long>(left, 100))) <= 0) continue;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      // Datagrams that are too short or carry another sequence are dropped, and the wait goes on
      // towards the same deadline.
      if (n >= 19 && replyFrame(buffer, frame) && frame[1] == seq && frame[2] == 0x9A) return true;
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace

// Blocks the calling thread until the stream is confirmed, a block runs out of attempts or the
// cancel is seen. On failure, result.blocks still tells how many blocks were confirmed.
FirmwareStreamResult sendFirmwareStream(const QByteArray& stream, const FirmwareStreamLink& link,
                                        const std::atomic<bool>* cancel) {
  FirmwareStreamResult result;
  if (stream.isEmpty() || stream.size() > kFirmwareStreamMax) {
    result.error = QStringLiteral("a stream of %1 bytes cannot be sent").arg(stream.size());
    return result;
  }
  Socket socket(link.host, link.port);
  if (!socket.ok()) {
    result.error = QStringLiteral("no socket to %1:%2").arg(QString::fromStdString(link.host)).arg(link.port);
    return result;
  }
  Dal_UpdateTool tool;
  tool.bQueueDirect = false;
  model_Protocoldata record;
  // The direct connection runs the lambda inside the emit, so the record is copied while the
  // tool's pointer is still valid and is ready once write_Data returns.
  QObject::connect(
      &tool, &Dal_UpdateTool::sigAddDataToSlaveQueue, &tool,
      [&record](void* built) { record = *static_cast<model_Protocoldata*>(built); }, Qt::DirectConnection);
  // Rounds up: a single byte beyond a full block needs one more block.
  const int blocks = int((stream.size() + kFirmwareBlock - 1) / kFirmwareBlock);
  uint8_t seq = 0;
  for (int n = 0; n < blocks; ++n) {
    QByteArray block = stream.mid(qsizetype(n) * kFirmwareBlock, kFirmwareBlock);
    // Fills the last block with zeros, as each block goes out at full size; for the others the
    // count is 0.
    block.append(kFirmwareBlock - block.size(), '\0');
    if (!tool.write_Data(kStreamKind, kChip, n, block, link.replyMs)) {
      result.error = QStringLiteral("block %1 not built").arg(n);
      return result;
    }
    bool answered = false;
    for (int attempt = 0; attempt < link.attempts && !answered; ++attempt) {
      if (attempt > 0) ++result.resent;
      // Runs from 1 to 255 and then back to 1, leaving out 0. Each attempt takes a new number, so
      // a late reply to an earlier attempt is not taken for this one.
      seq = uint8_t(seq + 1) == 0 ? 1 : uint8_t(seq + 1);
      record.seq = seq;
      uint8_t frame[8];
      // A failed send uses up an attempt without waiting for a reply.
      if (!socket.send(requestFrame(record) + record.payload)) continue;
      if (!socket.reply(seq, Clock::now() + std::chrono::milliseconds(link.replyMs), cancel, frame)) {
        // reply returns false for a time-out and a cancel alike; only the cancel ends the stream,
        // a time-out leads to the next attempt.
        if (cancel && *cancel) {
          result.error = QStringLiteral("cancelled at block %1").arg(n);
          return result;
        }
        continue;
      }
      // A positive reply echoes the block's sub-command and numbers.
      answered = frame[3] == record.subCommand && frame[4] == record.param1 && frame[5] == record.param2 &&
                 frame[6] == record.param3;
    }
    if (!answered) {
      result.error = QStringLiteral("block %1 of %2 refused %3 times").arg(n).arg(blocks).arg(link.attempts);
      return result;
    }
    result.blocks = n + 1;
  }
  result.ok = true;
  return result;
}

namespace {

// The one update thread; the program's exit cancels and joins it.
class Runner {
 public:
  ~Runner() {
    cancel_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (thread_.joinable()) {
      // The lock is released before joining because the thread needs the mutex to mark itself
      // ended; joining with it held would never return.
      lock.unlock();
      thread_.join();
    }
  }

  bool start(std::function<void(const std::atomic<bool>&)> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return false;
    // A finished thread stays joinable, and assigning over it would terminate the program. Joining
    // under the lock cannot hang, since the old thread cleared running_ under this mutex and needs
    // it no more.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    cancel_ = false;
    thread_ = std::thread([this, job = std::move(job)] {
      job(cancel_);
      // The job itself runs without the lock, so start and wait can be called meanwhile.
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      ended_.notify_all();
    });
    return true;
  }

  bool wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns true at once when no job is running, also when none was ever started, and false when
    // the time runs out first.
    return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::thread thread_;
  bool running_ = false;
  std::atomic<bool> cancel_{false};
};

Runner& runner() {
  static Runner r;
  return r;
}

}  // namespace

bool startUpdateJob(std::function<void(const std::atomic<bool>& cancel)> job) { return runner().start(std::move(job)); }

bool waitUpdateJob(int ms) { return runner().wait(ms); }

bool startFirmwareStream(const QString& path, std::function<void(const FirmwareStreamResult&)> done,
                         const FirmwareStreamLink& link) {
  // Path, callback and link are captured by value, as the job outlives this call.
  return startUpdateJob([path, done = std::move(done), link](const std::atomic<bool>& cancel) {
    FirmwareStreamResult result;
    QFile file;
    // Read to one byte past the bound: a file that grew since its size was
    // looked at is refused, never sent cut short.
    const bool fits = openRegularFile(file, path) && file.size() <= kFirmwareStreamMax;
    const QByteArray stream = fits ? file.read(kFirmwareStreamMax + 1) : QByteArray();
    if (!fits || stream.size() > kFirmwareStreamMax) {
      result.error = QStringLiteral("%1 cannot be read as a stream").arg(path);
    } else {
      result = sendFirmwareStream(stream, link, &cancel);
    }
    // Called on the update thread for success and failure alike. The job still counts as running
    // here, so starting another one from the callback is refused.
    done(result);
  });
}

}  // namespace panelcore
