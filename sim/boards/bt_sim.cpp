/*
 * Answers AT command lines over a pseudo-terminal. Bytes read from the master end gather in text_
 * until a newline; onLine then logs the line, lets answerTo work out the reply and queues it in
 * pending_ with a due time, and sendDue writes out what has come due. The reader thread or the
 * owner's poll() drives the same two steps. The settings, log and queue shared with the script are
 * guarded by lock_, which is not recursive, so no method may call another locking one while
 * holding it.
 */
#include "bt_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "pty_link.h"

namespace {

uint32_t steadyMs() {
  using namespace std::chrono;
  // The count wraps after about 49.7 days, which the signed comparison in sendDue allows for.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

SimBtModule::SimBtModule(std::string link_path, Mode mode, Clock now_ms)
    : link_(std::move(link_path)), mode_(mode), clock_(std::move(now_ms)) {
  // O_NONBLOCK is what ends the read loop in drainInput: with no input left, read fails at once
  // instead of blocking. On failure no thread starts and ok() stays false.
  if (!openLinkedPty(link_, O_NONBLOCK, &master_, &slave_, "SimBtModule")) return;
  if (mode_ == Mode::Thread) reader_ = std::thread([this] { readLoop(); });
}

SimBtModule::~SimBtModule() {
  // The reader sees the flag after a poll of at most about 1 ms; it must be joined before master_
  // is closed, because it still reads and writes there.
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) {
    unlink(link_.c_str());
    close(master_);
  }
  if (slave_ >= 0) close(slave_);
}

uint32_t SimBtModule::now() const { return clock_ ? clock_() : steadyMs(); }

void SimBtModule::setI2s(int value) {
  std::lock_guard<std::mutex> g(lock_);
  i2s_ = value;
}

int SimBtModule::i2s() const {
  std::lock_guard<std::mutex> g(lock_);
  return i2s_;
}

void SimBtModule::setName(const std::string& name) {
  std::lock_guard<std::mutex> g(lock_);
  name_ = name;
}

std::string SimBtModule::name() const {
  std::lock_guard<std::mutex> g(lock_);
  return name_;
}

void SimBtModule::setStat(const std::string& numbers) {
  std::lock_guard<std::mutex> g(lock_);
  stat_ = numbers;
}

void SimBtModule::reset() {
  silent_ = false;
  delayMs_ = 0;
  cut_ = 0;
  std::lock_guard<std::mutex> g(lock_);
  i2s_ = kFactoryI2s;
  name_ = kFactoryName;
  stat_ = "1,0,0,0,0,0,0,0";
  lines_.clear();
  // Answers queued but not yet sent are dropped too, so a command taken just before the reset may
  // get none.
  pending_.clear();
  text_.clear();
}

std::vector<std::string> SimBtModule::lines() const {
  std::lock_guard<std::mutex> g(lock_);
  return lines_;
}

void SimBtModule::clearLog() {
  std::lock_guard<std::mutex> g(lock_);
  lines_.clear();
}

bool SimBtModule::waitLines(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return lines_.size() >= n; });
}

void SimBtModule::poll() {
  drainInput();
  sendDue();
}

void SimBtModule::readLoop() {
  while (!stop_) {
    // The 1 ms timeout lets delayed answers go out even when no input arrives to wake the loop.
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, 1);
    drainInput();
    sendDue();
  }
}

// A read that finds nothing first lets the terminal layer deliver what the
// other side wrote, so everything written before this call is seen.
void SimBtModule::drainInput() {
  if (master_ < 0) return;
  char buf[1024];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buf[i];
      std::string line;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (c != '\n') {
          text_.push_back(c);
          continue;
        }
        // The swap takes the finished line and leaves text_ empty for the next one; the lock ends
        // here because onLine takes it again.
        line.swap(text_);
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) onLine(line);
    }
  }
}

void SimBtModule::onLine(const std::string& line) {
  std::string answer = answerTo(line);
  {
    std::lock_guard<std::mutex> g(lock_);
    lines_.push_back(line);
    if (!silent_) {
      // The cut applies when the command arrives: with 5, "+STAT=1,0" shrinks to "+STAT", while
      // the 4 bytes of "OK" and its CR LF stay whole.
      if (cut_ > 0 && answer.size() > cut_) answer.resize(cut_);
      pending_.push_back(Pending{now() + delayMs_, answer});
    }
  }
  changed_.notify_all();
  if (echo_) {
    printf("bt < %s\n", line.c_str());
    fflush(stdout);
  }
}

std::string SimBtModule::answerTo(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  if (line == "AT+I2SCFG") return "+I2SCFG=" + std::to_string(i2s_) + "\r\nOK\r\n";
  if (startsWith(line, "AT+I2SCFG=")) {
    i2s_ = atoi(line.c_str() + 10);
    return "OK\r\n";
  }
  if (line == "AT+NAME") return "+NAME=" + name_ + "\r\nOK\r\n";
  if (startsWith(line, "AT+NAME=")) {
    const size_t comma = line.rfind(',');
    // The last comma splits off the flag, so a name may contain commas: "AT+NAME=A,B,1" stores
    // "A,B". Without a comma the whole rest is the name.
    name_ = line.substr(8, comma == std::string::npos || comma < 8 ? std::string::npos : comma - 8);
    return "OK\r\n";
  }
  if (line == "AT+STAT") return "+STAT=" + stat_ + "\r\nOK\r\n";
  if (line == "AT+RESTORE") {
    i2s_ = kFactoryI2s;
    name_ = kFactoryName;
    return "OK\r\n";
  }
  if (line == "AT+DSCA" || line == "AT+REBOOT" || startsWith(line, "AT+BTEN=") || startsWith(line, "AT+PAIR="))
    return "OK\r\n";
  return "ERROR\r\n";
}

void SimBtModule::sendDue() {
  std::string out;
  {
    std::lock_guard<std::mutex> g(lock_);
    const uint32_t t = now();
    // The signed difference survives the wrap of the clock: due 0x10 at time 0xFFFFFFF8 gives -24
    // and waits, at 0x12 it gives 2 and goes out. Only the front is tested, so answers keep
    // command order even if the delay was shortened meanwhile.
    while (!pending_.empty() && int32_t(t - pending_.front().due) >= 0) {
      out += pending_.front().bytes;
      pending_.pop_front();
    }
  }
  if (out.empty() || master_ < 0) return;
  if (echo_) {
    std::string shown = out;
    for (char& c : shown)
      if (c == '\r' || c == '\n') c = ' ';
    printf("bt > %s\n", shown.c_str());
    fflush(stdout);
  }
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(master_, out.data() + done, out.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}
