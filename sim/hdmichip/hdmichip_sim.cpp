// The bridge side: node sockets, GPIO files, routing of each request to the
// chip its path selects, the request log.
#include "hdmichip_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

// Board wiring of the path-select and reset lines, as the schematic has it.
constexpr int kPathGpios[] = {100, 101, 104, 105, 112, 136, 137};
constexpr int kResetGpio[HdmiChipSim::kChips] = {103, 102, 98, 99, 111, 135, 134};
// Bytes before the data: direction 1, I2C address 4, register address 4, length 2, slot 1, bus
// flag 1.
constexpr size_t kHead = 13;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Stops at the end of the buffer, so a head cut short prints the fields it has and leaves the rest
// empty.
std::string hex(const std::vector<uint8_t>& b, size_t from, size_t to) {
  std::string s;
  char x[4];
  for (size_t i = from; i < to && i < b.size(); ++i) {
    snprintf(x, sizeof x, "%02X", b[i]);
    s += x;
  }
  return s;
}

}  // namespace

// A one-byte read of 03:10 from chip 0 prints as "gsv1 01 B0000000 10030000 0100 00 01 -> chip 0":
// the numbers stay in wire order, lowest byte first.
std::string HdmiChipSim::Event::text() const {
  std::ostringstream o;
  switch (kind) {
    case Gpio:
      o << "gpio " << gpio << "=" << level;
      break;
    case Connect:
      o << "connect gsv" << node;
      break;
    case Disconnect:
      o << "disconnect gsv" << node;
      break;
    case ChipReset:
      o << "reset chip " << chip;
      break;
    case Request: {
      // The head's fields as they sit on the wire: direction, I2C address,
      // register address, length, slot, bus flag, then the data.
      o << "gsv" << node << " " << hex(bytes, 0, 1) << " " << hex(bytes, 1, 5) << " " << hex(bytes, 5, 9) << " "
        << hex(bytes, 9, 11) << " " << hex(bytes, 11, 12) << " " << hex(bytes, 12, 13);
      if (bytes.size() > kHead) o << " " << hex(bytes, kHead, bytes.size());
      o << " -> chip " << chip;
      if (!flag.empty()) o << " FLAGGED: " << flag;
      break;
    }
  }
  return o.str();
}

// All lines begin low and resetChip leaves each chip held, so a chip refuses requests until its
// reset line is raised.
HdmiChipSim::HdmiChipSim(std::string root) : root_(std::move(root)), chips_(kChips) {
  for (int& l : levels_) l = 0;
  for (int c = 0; c < kChips; ++c) resetChip(c);
}

HdmiChipSim::~HdmiChipSim() { stop(); }

std::string HdmiChipSim::gpioFile(int gpio) const {
  return root_ + "/sys/class/gpio/gpio" + std::to_string(gpio) + "/value";
}

// Makes the GPIO files and sockets first and starts the thread last, when all it polls exists. A
// failure returns at once and leaves what was opened to stop(), which the destructor also calls.
bool HdmiChipSim::start() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(root_ + "/dev", ec);
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    perror("hdmichip_sim: inotify");
    return false;
  }
  // Path-select lines are plain files watched for each completed write, so
  // the order of the writes across lines is kept. Reset lines are FIFOs, so a
  // pulse (low, then high) is seen even when both writes come before the
  // simulator looks.
  for (int g : kPathGpios) {
    const std::string file = gpioFile(g);
    fs::create_directories(fs::path(file).parent_path(), ec);
    FILE* f = fopen(file.c_str(), "w");
    if (!f) {
      perror(("hdmichip_sim: " + file).c_str());
      return false;
    }
    // Written before the watch is added, so this first 0 raises no event; it agrees with the level
    // the constructor set.
    fputs("0\n", f);
    fclose(f);
    const int wd = inotify_add_watch(inotify_, file.c_str(), IN_CLOSE_WRITE);
    if (wd < 0) {
      perror("hdmichip_sim: inotify_add_watch");
      return false;
    }
    watches_.emplace_back(wd, g);
  }
  for (int g : kResetGpio) {
    const std::string file = gpioFile(g);
    fs::create_directories(fs::path(file).parent_path(), ec);
    unlink(file.c_str());
    // Opening read-write keeps a writer on the FIFO, so a client closing its end does not leave
    // poll reporting a hang-up. Non-blocking lets drainGpio read until it is empty.
    const int fd = mkfifo(file.c_str(), 0666) == 0 ? open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
      perror(("hdmichip_sim: " + file).c_str());
      return false;
    }
    resetLines_.push_back({fd, g, std::string()});
  }
  for (int n = 0; n < 3; ++n) {
    const std::string path = root_ + "/dev/gsv" + std::to_string(n);
    unlink(path.c_str());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below includes the terminating
    // zero.
    if (path.size() >= sizeof addr.sun_path) {
      fprintf(stderr, "hdmichip_sim: socket path too long: %s\n", path.c_str());
      return false;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // SOCK_SEQPACKET keeps message boundaries: one recv in serve() is one whole request, with no
    // framing to undo.
    listen_[n] = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listen_[n] < 0 || bind(listen_[n], reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_[n], 8) != 0) {
      perror(("hdmichip_sim: " + path).c_str());
      return false;
    }
  }
  if (pipe2(wake_, O_CLOEXEC) != 0) return false;
  started_ = true;
  thread_ = std::thread([this] { serve(); });
  return true;
}

// The thread is woken and joined before anything is closed, since it polls these descriptors.
// Closed ones are set to -1 and the reset lines cleared, so a second call, or one after a failed
// start(), closes nothing twice. Must not be called with mutex_ held: the thread may need it to
// finish its round.
void HdmiChipSim::stop() {
  if (started_) {
    const char c = 0;
    if (write(wake_[1], &c, 1) != 1) perror("hdmichip_sim: wake");
    thread_.join();
    started_ = false;
  }
  for (int& fd : listen_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (inotify_ >= 0) close(inotify_);
  inotify_ = -1;
  for (ResetLine& r : resetLines_) close(r.fd);
  resetLines_.clear();
}

// Poll order is fixed: entry 0 is the wake pipe, 1 to 3 the listeners, 4 up to firstLine the
// clients, then inotify and the reset FIFOs. The loops below find their entries by these
// positions. Line changes are applied before requests are answered, so a request is routed by the
// levels set ahead of it.
void HdmiChipSim::serve() {
  std::vector<std::pair<int, int>> clients;  // fd, node
  std::vector<uint8_t> msg(64 * 1024);
  uint8_t answer[1024];
  std::vector<pollfd> fds;
  for (;;) {
    // The line files come after the connections: poll looks at them later,
    // so levels written before a request was sent are seen with it.
    fds.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    for (int n = 0; n < 3; ++n) fds.push_back({listen_[n], POLLIN, 0});
    for (auto& c : clients) fds.push_back({c.first, POLLIN, 0});
    const size_t firstLine = fds.size();
    fds.push_back({inotify_, POLLIN, 0});
    for (const ResetLine& r : resetLines_) fds.push_back({r.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    // The lines are read only when one changed: a request alone (the usual
    // wake) costs its own receive and answer.
    if (std::any_of(fds.begin() + long(firstLine), fds.end(), [](const pollfd& p) { return p.revents != 0; })) {
      // Held only for drainGpio. connect(), disconnect() and request() lock mutex_ themselves, and
      // it is not recursive.
      std::lock_guard<std::mutex> hold(mutex_);
      drainGpio();
    }
    for (int n = 0; n < 3; ++n) {
      if (!(fds[1 + n].revents & POLLIN)) continue;
      const int fd = accept4(listen_[n], nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      clients.emplace_back(fd, n);
      connect(n);
    }
    // Walks the poll snapshot, not clients, so erasing a client does not upset the index. A
    // connection accepted just above has no entry yet and is served from the next round.
    for (size_t i = 4; i < firstLine; ++i) {
      if (!fds[i].revents) continue;
      const int fd = fds[i].fd;
      auto it = std::find_if(clients.begin(), clients.end(), [fd](auto& c) { return c.first == fd; });
      const ssize_t r = recv(fd, msg.data(), msg.size(), 0);
      if (r <= 0) {
        disconnect(it->second);
        close(fd);
        clients.erase(it);
        continue;
      }
      const int n = request(it->second, msg.data(), size_t(r), answer);
      // A negative count means no reply, and the client is left to its own timeout; 0 sends an
      // empty message. MSG_NOSIGNAL keeps a client that has gone from killing the process with
      // SIGPIPE.
      if (n >= 0) send(fd, answer, size_t(n), MSG_NOSIGNAL);
    }
  }
  for (auto& c : clients) close(c.first);
}

void HdmiChipSim::connect(int node) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++open_[node];
  ++accepted_[node];
  record(Event::Connect).node = node;
}

void HdmiChipSim::disconnect(int node) {
  std::lock_guard<std::mutex> hold(mutex_);
  --open_[node];
  record(Event::Disconnect).node = node;
}

// Shared by serve() and callers in the same process. The answer buffer needs room for 1024 bytes,
// the longest read handle() accepts; the result is the number of bytes filled, or -1 for no
// answer.
int HdmiChipSim::request(int node, const uint8_t* msg, size_t length, uint8_t* answer) {
  std::lock_guard<std::mutex> hold(mutex_);
  return handle(node, msg, length, answer);
}

void HdmiChipSim::setGpio(int gpio, int level) {
  std::lock_guard<std::mutex> hold(mutex_);
  onGpio(gpio, level ? 1 : 0);
}

// The caller holds mutex_. Both sources are read until empty, reset FIFOs before path-select
// files.
void HdmiChipSim::drainGpio() {
  for (ResetLine& r : resetLines_) {
    char buf[256];
    ssize_t n;
    while ((n = read(r.fd, buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
          r.partial += buf[i];
          continue;
        }
        // Each line of text is one level change, so "0\n1\n" read in one go still gives a low and
        // then a high. An unfinished line stays in partial for the next read.
        onGpio(r.gpio, atoi(r.partial.c_str()) ? 1 : 0);
        r.partial.clear();
      }
    }
  }
  // Aligned because the bytes are read in place as inotify_event records; each is followed by len
  // bytes of name, which the step to the next one must include.
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(inotify_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t off = 0; off < n;) {
      const inotify_event* ev = reinterpret_cast<const inotify_event*>(buf + off);
      off += ssize_t(sizeof(inotify_event) + ev->len);
      for (auto& w : watches_) {
        if (w.first != ev->wd) continue;
        // The event tells only that a write to the file was completed, so the level is read back
        // from it; a file that cannot be opened or parsed counts as 0.
        FILE* f = fopen(gpioFile(w.second).c_str(), "r");
        int v = 0;
        if (f) {
          if (fscanf(f, "%d", &v) != 1) v = 0;
          fclose(f);
        }
        onGpio(w.second, v ? 1 : 0);
      }
    }
  }
}

// A reset line at 0 clears its chip and holds it; a rise from 0 releases it and counts one reset.
// Writing 1 again changes nothing, as the level before was already 1. The caller holds mutex_ and
// gives a gpio that is a valid index into levels_. The event is filled in before the loop because
// record() may run again there and change the event store.
void HdmiChipSim::onGpio(int gpio, int lv) {
  Event& e = record(Event::Gpio);
  e.gpio = gpio;
  e.level = lv;
  const int before = levels_[gpio];
  levels_[gpio] = lv;
  for (int c = 0; c < kChips; ++c) {
    if (kResetGpio[c] != gpio) continue;
    if (lv == 0) {
      resetChip(c);
    } else if (before == 0 && chips_[c].held) {
      chips_[c].held = false;
      ++chips_[c].resets;
      record(Event::ChipReset).chip = c;
    }
  }
}

int HdmiChipSim::level(int gpio) const { return levels_[gpio]; }

// gsv1 carries inputs 0, 1 and 4 (lines 104, 105, 112), gsv0 inputs 2 and 3
// (101, 100), gsv2 the two outputs (136, 137).
int HdmiChipSim::routedChip(int node) const {
  // Only the listed combinations select a chip. With 104, 105 and 112 all high, or two of them
  // low, the answer is -1, and handle() then refuses the request.
  if (node == 1) {
    const int a = level(104), b = level(105), c = level(112);
    if (a == 1 && b == 0 && c == 1) return 0;
    if (a == 0 && b == 1 && c == 1) return 1;
    if (a == 1 && b == 1 && c == 0) return 4;
    return -1;
  }
  if (node == 0) {
    const int a = level(101), b = level(100);
    if (a == 1 && b == 0) return 2;
    if (a == 0 && b == 1) return 3;
    return -1;
  }
  const int a = level(136), b = level(137);
  if (a == 1 && b == 0) return 5;
  if (a == 0 && b == 1) return 6;
  return -1;
}

// Runs one request with mutex_ held. A write is answered with a 4-byte result, a read with the
// bare register bytes, and an unknown direction not at all (-1). Refused requests are counted and
// logged too.
int HdmiChipSim::handle(int node, const uint8_t* msg, size_t length, uint8_t* answer) {
  ++requests_;
  // finish() writes the flag through this reference at the end, so it must still refer to this
  // entry then.
  Event& e = record(Event::Request);
  e.node = node;
  e.bytes.assign(msg, msg + length);
  // Lowest byte first, negative errors in two's complement: -5 goes out as FB FF FF FF.
  auto result = [answer](int32_t value) {
    for (int i = 0; i < 4; ++i) answer[i] = uint8_t(uint32_t(value) >> (8 * i));
    return 4;
  };
  auto finish = [&](const std::string& flag, int answered) {
    e.flag = flag;
    if (!flag.empty()) {
      ++flagged_;
      fprintf(stdout, "hdmichip_sim: %s\n", e.text().c_str());
      fflush(stdout);
    }
    return answered;
  };
  // Too short to parse, so only the direction byte, if there is one, decides the answer: -EINVAL
  // for a write, an empty message for a read, nothing otherwise.
  if (length < kHead) {
    const int answered = length == 0 ? -1 : msg[0] == 0 ? result(-EINVAL) : msg[0] == 1 ? 0 : -1;
    return finish("head of " + std::to_string(length) + " bytes", answered);
  }
  const uint8_t dir = msg[0];
  const uint32_t i2c = le32(msg + 1), regAddress = le32(msg + 5);
  const uint16_t len = uint16_t(msg[9] | msg[10] << 8);
  const uint8_t slot = msg[11], bus = msg[12];
  const int chip = routedChip(node);
  e.chip = chip;

  // The first mismatch found names the fault. These checks also bound the loops below: a write's
  // length must match its head, so msg is not read past its end, and a read of more than 1024
  // bytes would overrun the callers' answer buffers.
  std::string headError;
  if (dir > 1)
    headError = "direction " + std::to_string(dir);
  else if (i2c != 0xB0)
    headError = "I2C address " + std::to_string(i2c);
  else if (regAddress > 0xFFFF)
    headError = "register address above 16 bits";
  else if (bus != 1)
    headError = "bus flag " + std::to_string(bus);
  else if (slot > 6)
    headError = "slot " + std::to_string(slot);
  else if (dir == 0 && length != kHead + len)
    headError = "write of " + std::to_string(length) + " bytes, head says " + std::to_string(len);
  else if (dir == 0 && len > 1016)
    headError = "write of " + std::to_string(len) + " data bytes";
  else if (dir == 1 && length != kHead)
    headError = "read head with data";
  else if (dir == 1 && len > 1024)
    headError = "read of " + std::to_string(len) + " bytes";
  std::string routeError;
  if (chip < 0)
    routeError = "the path selects no chip";
  else if (chip != slot)
    routeError = "slot " + std::to_string(slot) + " but the path selects chip " + std::to_string(chip);
  const std::string flag = headError.empty() ? routeError : headError;

  // A misrouted request still reaches the chip the path selects, as on the
  // board; a malformed one, or one no chip takes, is refused.
  if (!headError.empty() || chip < 0 || chips_[chip].held) {
    // A held chip gives a write -EIO; a malformed head or an empty path gives -ENXIO. A refused
    // read gets an empty message, as it has no place for an error code.
    const int answered = dir == 0 ? result(chip >= 0 && chips_[chip].held ? -EIO : -ENXIO) : dir == 1 ? 0 : -1;
    return finish(flag, answered);
  }
  const uint8_t page = uint8_t(regAddress >> 8), first = uint8_t(regAddress);
  Chip& c = chips_[chip];
  if (dir == 0) {
    for (uint16_t i = 0; i < len; ++i) {
      // The register number wraps within its page: 4 bytes from FE go to FE, FF, 00 and 01, and
      // the page stays the same.
      const uint8_t r = uint8_t(first + i);
      if (edidPage(chip, page)) {
        edidByte(chip, r) = msg[kHead + i];
        continue;
      }
      // afterWrite needs the value from before the store, to see a bit rise and to work out
      // write-one-to-clear bytes.
      const uint8_t old = c.regs[page][r];
      c.regs[page][r] = msg[kHead + i];
      afterWrite(chip, page, r, old);
    }
    // The count includes the head, so a write of 2 data bytes returns 15.
    return finish(flag, result(int32_t(kHead + len)));
  }
  // Brings the status registers up to date before they are copied. A read counts as one status
  // poll if its range covers 03:10: from 0E, 3 bytes do (0E + 3 = 11) and 2 do not.
  refresh(chip, page == 0x03 && first <= 0x10 && first + len > 0x10);
  for (uint16_t i = 0; i < len; ++i)
    answer[i] = edidPage(chip, page) ? edidByte(chip, uint8_t(first + i)) : c.regs[page][uint8_t(first + i)];
  return finish(flag, len);
}

// Grows the log to kEventsKept entries, then uses it as a ring in which oldest_ marks the next
// entry to overwrite. The caller holds mutex_ and fills in the fields that suit the kind; in a
// reused entry the others are put back to -1 or empty.
HdmiChipSim::Event& HdmiChipSim::record(Event::Kind kind) {
  if (events_.size() < kEventsKept) return events_.emplace_back(kind);
  // The oldest entry is reused, its buffers with it: a steady poll records
  // without allocating.
  Event& e = events_[oldest_];
  oldest_ = (oldest_ + 1) % kEventsKept;
  e.kind = kind;
  e.node = e.gpio = e.level = e.chip = -1;
  e.bytes.clear();
  e.flag.clear();
  return e;
}

// Puts the ring in time order: with oldest_ at 2, entries 2 to the end come first, then 0 and 1.
// Until the log is full oldest_ is 0 and the second part is empty.
std::vector<HdmiChipSim::Event> HdmiChipSim::events() const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<Event> out(events_.begin() + long(oldest_), events_.end());
  out.insert(out.end(), events_.begin(), events_.begin() + long(oldest_));
  return out;
}

void HdmiChipSim::clearEvents() {
  std::lock_guard<std::mutex> hold(mutex_);
  events_.clear();
  // Must go back to 0 with the entries, as events() counts from it into a log that is now empty.
  // The request counters are left alone.
  oldest_ = 0;
}

uint32_t HdmiChipSim::requestCount() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return requests_;
}

uint32_t HdmiChipSim::flaggedCount() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return flagged_;
}

int HdmiChipSim::connections(int node) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return open_[node];
}

int HdmiChipSim::acceptedConnections(int node) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return accepted_[node];
}

int HdmiChipSim::resetCount(int chip) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return chips_[chip].resets;
}

// Gives the stored byte without refresh(), so a status register shows what the last read or write
// left there.
uint8_t HdmiChipSim::reg(int chip, uint8_t page, uint8_t r) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return chips_[chip].regs[page][r];
}

// Stores the byte without afterWrite(), so nothing is acknowledged or started by it. A status bit
// that refresh() works out is replaced at the chip's next read.
void HdmiChipSim::setReg(int chip, uint8_t page, uint8_t r, uint8_t value) {
  std::lock_guard<std::mutex> hold(mutex_);
  chips_[chip].regs[page][r] = value;
}

// The reset and EDID counts run on through a chip reset, since resetChip() does not touch them.
// Chips 0 to 4 are the inputs.
std::string HdmiChipSim::stats() const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::ostringstream o;
  o << "requests " << requests_ << "\nflagged " << flagged_ << "\n";
  for (int n = 0; n < 3; ++n) o << "gsv" << n << " open " << open_[n] << " accepted " << accepted_[n] << "\n";
  for (int c = 0; c < kChips; ++c)
    o << "chip " << c << " resets " << chips_[c].resets << (chips_[c].held ? " held" : " running") << "\n";
  for (int c = 0; c < 5; ++c)
    o << "input " << c << " edid-reads " << chips_[c].edidReads << " bytes " << chips_[c].edidRead.size() << "\n";
  return o.str();
}
