/*
 * Plays the board end of a serial link. Bytes from the pseudo-terminal or from feed() go through
 * onByte, which assembles text frames and the blocks behind them, to onFrame, which logs them,
 * updates the lamps, wakes waiters and has requests answered. Scripts, faults and logs are shared
 * with calling threads under lock_, while the parser fields belong to whichever thread delivers
 * the bytes. lock_ is not recursive and helpers such as ownSequence take it themselves, so it is
 * released before a frame is built, written or delayed.
 */
#include "board_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "pty_link.h"

namespace {

constexpr int kFrameLen = 19;  // "<T" or "<F", 16 hex digits, ">"
// 1024 data bytes and their sum byte.
constexpr size_t kFirmwareBlock = 1025;
constexpr size_t kLoggedBlockMax = 160;  // blocks up to this size (the key LED table) are logged byte by byte

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each board runs its own thread: a log line is written with one call so lines never interleave.
void echoLine(const std::string& line) {
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
}

std::string hexBytes(const uint8_t* bytes, size_t n) {
  std::string out;
  char two[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(two, sizeof two, " %02x", bytes[i]);
    out += two;
  }
  return out;
}

// Wraps modulo 256: f0 + 20 (hex) gives 10. The same sum closes frames and blocks.
uint8_t sum(const uint8_t* bytes, size_t n) {
  uint8_t s = 0;
  for (size_t i = 0; i < n; ++i) s = uint8_t(s + bytes[i]);
  return s;
}

// Bytes of a block that follows a request frame: firmware blocks and the
// records of 0xF0 (key LEDs).
size_t blockAfter(const uint8_t* f) {
  if (f[2] == 0x9A && (f[3] == 0xA0 || f[3] == 0xA2)) return kFirmwareBlock;
  // Low byte first, with the block's sum byte counted: 96 00 (hex) announces 150 bytes. A length
  // of 0 means no block, and the frame is handled at once.
  if (f[2] == 0xF0) return size_t(f[5]) + 256 * size_t(f[6]);
  return 0;
}

constexpr uint8_t kLedBlockSub = 36;
constexpr uint8_t kAllKeys = 255;
constexpr int kTableKeys = 37;

}  // namespace

void SimKeyLamps::take(const SimFrame& f) {
  const uint8_t* d = f.bytes + 4;
  if (f.command() == 0x24) {
    // The first mention of a key creates its entry. A colour leaves the state alone, as a state
    // frame leaves the colour.
    SimKeyLamp& lamp = keys[f.sub()];
    lamp.red = d[0];
    lamp.green = d[1];
    lamp.blue = d[2];
  } else if (f.command() == 0x26 && f.sub() == 1) {
    brightness = d[0];
  } else if (f.command() == 0x26 && f.sub() == 3) {
    keys[d[0]].state = d[1];
  } else if (f.command() == 0xF0 && f.sub() == kLedBlockSub && f.block.size() >= 6 &&
             sum(f.block.data(), f.block.size() - 1) == f.block.back()) {
    // The table: brightness, four bytes a key, the sum; one key: brightness, its four bytes, the sum.
    const bool table = d[0] == kAllKeys;
    // A full table takes 1 + 4 * 37 + 1 = 150 bytes. A shorter one is dropped before anything
    // changes, which also keeps the loop inside the block.
    if (table && f.block.size() < 2 + 4 * kTableKeys) return;
    brightness = f.block[0];
    const int first = table ? 0 : d[0], count = table ? kTableKeys : 1;
    for (int i = 0; i < count; ++i) {
      // Byte 0 is the brightness, so the record at index 2 starts at 1 + 4 * 2 = 9. For a single
      // key the index is 0 and first holds the key.
      const uint8_t* k = f.block.data() + 1 + 4 * i;
      keys[first + i] = SimKeyLamp{k[0], k[1], k[2], k[3]};
    }
  }
}

SimBoard::SimBoard(std::string name, std::string link_path) : name_(std::move(name)), link_(std::move(link_path)) {
  if (!openLinkedPty(link_, 0, &master_, &slave_, "SimBoard")) return;
  // Started in the body because reader_ is declared before stop_, lock_ and the parser fields,
  // which must exist before the thread uses them.
  reader_ = std::thread([this] { readLoop(); });
}

SimBoard::SimBoard(std::string name, Sink sink) : name_(std::move(name)), sink_(std::move(sink)) {}

// Answers have reached the sink, after any set delay, by the time this returns. Calls must not
// overlap, since the parser fields have no lock.
void SimBoard::feed(const uint8_t* bytes, size_t length) {
  {
    std::lock_guard<std::mutex> g(lock_);
    raw_.append(reinterpret_cast<const char*>(bytes), length);
  }
  for (size_t i = 0; i < length; ++i) onByte(bytes[i]);
}

SimBoard::~SimBoard() {
  stop_ = true;
  // The idle reader notices stop_ within one 20 ms poll. Joining first keeps it from using master_
  // after the close.
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) {
    unlink(link_.c_str());
    close(master_);
  }
  if (slave_ >= 0) close(slave_);
}

void SimBoard::setAnswer(uint8_t command, uint8_t sub, uint8_t rsub, uint8_t d0, uint8_t d1, uint8_t d2) {
  std::lock_guard<std::mutex> g(lock_);
  answers_[uint16_t(command << 8 | sub)] = {rsub, d0, d1, d2};
}

// For the same command and sub-command, a block answer takes precedence over one from setAnswer.
void SimBoard::setBlockAnswer(uint8_t command, uint8_t sub, std::vector<uint8_t> data) {
  std::lock_guard<std::mutex> g(lock_);
  blockAnswers_[uint16_t(command << 8 | sub)] = std::move(data);
}

void SimBoard::clearAnswers() {
  std::lock_guard<std::mutex> g(lock_);
  answers_.clear();
  blockAnswers_.clear();
}

void SimBoard::setUnsolicitedSequence(std::optional<uint8_t> seq) {
  std::lock_guard<std::mutex> g(lock_);
  unsolicitedSeq_ = seq;
}

uint8_t SimBoard::ownSequence() const {
  std::lock_guard<std::mutex> g(lock_);
  return unsolicitedSeq_ ? *unsolicitedSeq_ : lastSeq_;
}

std::string SimBoard::frameText(char kind, uint8_t* bytes) const {
  // Also stores the checksum in the caller's array, whose byte 7 need not be set beforehand. A bad
  // checksum is the right one plus 1.
  bytes[7] = uint8_t(sum(bytes, 7) + (badChecksum_ ? 1 : 0));
  char text[kFrameLen + 1];
  text[0] = '<';
  text[1] = kind;
  // Each call also writes a NUL after its two digits. The last one lands at index 18, so the
  // closing '>' must be set after the loop.
  for (int i = 0; i < 8; ++i) snprintf(text + 2 + 2 * i, 3, "%02x", bytes[i]);
  text[kFrameLen - 1] = '>';
  return std::string(text, kFrameLen);
}

void SimBoard::write(const std::string& bytes) {
  // Held for the whole text, so frames from the reader and from test threads do not mix. The sink
  // runs under it too and must not make this board write again.
  std::lock_guard<std::mutex> g(writeLock_);
  if (echo_) {
    echoLine(name_ + " > " + (bytes.size() <= 32 ? bytes : std::string("(frame and block)")) + "\n");
  }
  if (sink_) {
    sink_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

void SimBoard::sendFrame(uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  uint8_t bytes[8] = {address_, ownSequence(), command, sub, d0, d1, d2, 0};
  write(frameText('F', bytes));
}

void SimBoard::sendBlock(uint8_t sub, const std::vector<uint8_t>& data, bool bad_sum,
                         std::optional<uint16_t> announced) {
  // The announced length changes only the header; the data and sum still go out in full. With 300
  // data bytes it is 301, sent as 2d 01 (hex).
  const uint16_t length = announced ? *announced : uint16_t(data.size() + 1);
  uint8_t bytes[8] = {address_, ownSequence(), 0xF1, sub, 0, uint8_t(length), uint8_t(length >> 8), 0};
  std::string out = frameText('F', bytes);
  out.append(data.begin(), data.end());
  out.push_back(char(sum(data.data(), data.size()) + (bad_sum ? 1 : 0)));
  write(out);
}

void SimBoard::sendRaw(const std::string& bytes) { write(bytes); }

void SimBoard::readLoop() {
  uint8_t buf[4096];
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    // The short timeout lets the loop look at stop_ while the line is quiet.
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) {
      // Poll may report the descriptor ready again at once after a failed read, so the pause
      // prevents a busy loop.
      usleep(1000);
      continue;
    }
    {
      std::lock_guard<std::mutex> g(lock_);
      raw_.append(reinterpret_cast<char*>(buf), size_t(n));
    }
    for (ssize_t i = 0; i < n; ++i) onByte(buf[i]);
  }
}

void SimBoard::onByte(uint8_t c) {
  // Block bytes are raw and may include '<', so they are counted off before any frame detection.
  if (blockWanted_ > 0) {
    pending_.block.push_back(c);
    if (pending_.block.size() == blockWanted_) {
      blockWanted_ = 0;
      onFrame(true, nullptr);
    }
    return;
  }
  // A '<' restarts the frame at any point, so a cut-off frame is dropped and the next one is still
  // recognized.
  if (c == '<') {
    text_ = "<";
    return;
  }
  if (text_.empty()) return;
  text_.push_back(char(c));
  if (text_.size() == 2 && c != 'T' && c != 'F') {
    text_.clear();
    return;
  }
  if (text_.size() < size_t(kFrameLen)) return;
  const std::string t = text_;
  text_.clear();
  if (t[kFrameLen - 1] != '>') return;
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) {
    // Byte i sits at characters 2 + 2i and 3 + 2i: for i = 3, characters 8 and 9, where "24" gives
    // 0x24.
    const int hi = hexValue(t[2 + 2 * i]), lo = hexValue(t[3 + 2 * i]);
    if (hi < 0 || lo < 0) return;
    bytes[i] = uint8_t(hi << 4 | lo);
  }
  onFrame(t[1] == 'T', bytes);
}

// bytes == nullptr: the pending request's block has arrived.
void SimBoard::onFrame(bool request, const uint8_t* bytes) {
  if (bytes && !request) {
    SimFrame f{};
    std::memcpy(f.bytes, bytes, 8);
    {
      std::lock_guard<std::mutex> g(lock_);
      replies_.push_back(f);
    }
    changed_.notify_all();
    if (echo_) {
      echoLine(name_ + " < reply" + hexBytes(f.bytes, 8) + "\n");
    }
    return;
  }
  if (bytes) {
    pending_ = SimFrame{};
    std::memcpy(pending_.bytes, bytes, 8);
    blockWanted_ = blockAfter(bytes);
    // The request stays in pending_ and is neither logged nor answered until onByte has collected
    // its block.
    if (blockWanted_ > 0) return;
  }
  const SimFrame f = pending_;
  {
    // The log entry and the lamps change under one lock, so a waiter woken by this frame finds its
    // lamp change in place.
    std::lock_guard<std::mutex> g(lock_);
    lastSeq_ = f.sequence();
    received_.push_back(f);
    lamps_.take(f);
  }
  changed_.notify_all();
  if (echo_) {
    std::string line = name_ + " <" + hexBytes(f.bytes, 8);
    if (!f.block.empty()) {
      line += " block " + std::to_string(f.block.size()) + " bytes, sum " +
              (sum(f.block.data(), f.block.size() - 1) == f.block.back() ? "ok" : "bad");
      if (f.block.size() <= kLoggedBlockMax) line += ":" + hexBytes(f.block.data(), f.block.size());
    }
    echoLine(line + "\n");
  }
  // Comes after the notification, so waitReceived can return before the answer has been sent.
  if (!silent_) answer(f);
}

void SimBoard::setBlockFault(uint16_t block, BlockFault fault, bool always) {
  std::lock_guard<std::mutex> g(lock_);
  blockFaults_[block] = Fault{fault, always};
}

void SimBoard::clearBlockFaults() {
  std::lock_guard<std::mutex> g(lock_);
  blockFaults_.clear();
}

// A firmware block with a fault set: false when it goes unanswered, else the
// answer carries another block number.
bool SimBoard::blockFault(const SimFrame& request, uint8_t* answer) {
  if (request.command() != 0x9A || (request.sub() != 0xA0 && request.sub() != 0xA2)) return true;
  const uint16_t block = uint16_t(request.bytes[5] | request.bytes[6] << 8);
  std::lock_guard<std::mutex> g(lock_);
  auto it = blockFaults_.find(block);
  if (it == blockFaults_.end()) return true;
  const BlockFault fault = it->second.fault;
  // The fault was copied out first because erasing invalidates the iterator.
  if (!it->second.always) blockFaults_.erase(it);
  if (fault == BlockFault::Silent) return false;
  // Block 5 is answered as 6, and 65535 wraps to 0. This overwrites bytes 5 and 6 even of a
  // scripted answer.
  const uint16_t other = uint16_t(block + 1);
  answer[5] = uint8_t(other);
  answer[6] = uint8_t(other >> 8);
  return true;
}

void SimBoard::answer(const SimFrame& request) {
  // Sleeps on the thread that parses, so requests behind this one wait as well.
  if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
  uint8_t bytes[8];
  std::memcpy(bytes, request.bytes, 8);
  std::optional<std::vector<uint8_t>> block;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto b = blockAnswers_.find(uint16_t(request.command() << 8 | request.sub()));
    if (b != blockAnswers_.end()) block = b->second;
  }
  if (block) {
    const uint16_t length = uint16_t(block->size() + 1);
    uint8_t frame[8] = {address_, request.sequence(), 0xF1, request.sub(), 0, uint8_t(length), uint8_t(length >> 8), 0};
    std::string out = frameText('F', frame);
    out.append(block->begin(), block->end());
    out.push_back(char(sum(block->data(), block->size())));
    write(out);
    return;
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = answers_.find(uint16_t(request.command() << 8 | request.sub()));
    // Replaces the sub-command and d0-d2; address, sequence and command remain those of the
    // request.
    if (it != answers_.end()) std::memcpy(bytes + 3, it->second.data(), 4);
  }
  if (!blockFault(request, bytes)) return;
  write(frameText('F', bytes));
}

std::vector<uint8_t> SimBoard::firmwareImage(uint8_t sub, uint8_t device, bool* intact) const {
  std::map<uint16_t, const SimFrame*> blocks;  // the last copy of each
  std::lock_guard<std::mutex> g(lock_);
  // Later copies replace earlier ones, and the map orders them by number. The pointers into
  // received_ hold only while the lock does.
  for (const SimFrame& f : received_)
    if (f.command() == 0x9A && f.sub() == sub && f.bytes[4] == device && f.block.size() == kFirmwareBlock)
      blocks[uint16_t(f.bytes[5] | f.bytes[6] << 8)] = &f;
  std::vector<uint8_t> image;
  bool whole = true;
  uint16_t expected = 0;
  for (const auto& [number, f] : blocks) {
    // Blocks 0, 1, 3 fail at 3, where 2 was expected; the image still joins what arrived, without
    // a gap. With no blocks the image is empty and whole stays true.
    if (number != expected++ || sum(f->block.data(), kFirmwareBlock - 1) != f->block.back()) whole = false;
    image.insert(image.end(), f->block.begin(), f->block.end() - 1);
  }
  if (intact) *intact = whole;
  return image;
}

std::vector<SimFrame> SimBoard::received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

std::vector<SimFrame> SimBoard::replies() const {
  std::lock_guard<std::mutex> g(lock_);
  return replies_;
}

std::string SimBoard::rawReceived() const {
  std::lock_guard<std::mutex> g(lock_);
  return raw_;
}

SimKeyLamps SimBoard::keyLamps() const {
  std::lock_guard<std::mutex> g(lock_);
  return lamps_;
}

// Lamps, scripted answers, faults and the last sequence byte are kept.
void SimBoard::clearLog() {
  std::lock_guard<std::mutex> g(lock_);
  received_.clear();
  replies_.clear();
  raw_.clear();
}

// Counts frames logged since the last clearLog, including those already there, and returns false
// on timeout.
bool SimBoard::waitReceived(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return received_.size() >= n; });
}

bool SimBoard::waitReplies(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return replies_.size() >= n; });
}
