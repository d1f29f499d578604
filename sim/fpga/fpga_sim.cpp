/*
 * Plays the FPGA end of an SPI bus behind the ioctl interface of Linux spidev. Each transfer is
 * decoded as one frame that writes a register, reads one or stores a line of memory; register
 * writes may also start a take, move the T-bar, count a capture or load a label. No thread runs
 * here: a timed take is completed by updateTake when a later access finds its time elapsed. Entry
 * points lock mu_ and the helpers rely on it being held. After a message, publishIfChanged passes
 * the resulting picture on when a device root is set.
 */
#include "fpga_sim.h"

#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "systick.h"

namespace {

// The FPGA's own numbers, written out here rather than taken from the
// daemon's register map so that the simulator checks the daemon's bytes.
constexpr uint8_t kSync = 0x3A, kWrite = 0x80, kRead = 0x81, kMemory = 0x82, kFiller = 0xAA;
// Together these span 15 address bits, page in the high byte and register in the low one: 0x0322
// is page 3, register 34.
constexpr int kRegsPerPage = 256, kPages = 128;
constexpr int kVersion = 1, kCapture = 15, kTakeCtrl = 16, kTakeStatus = 17, kEffect = 18, kWipeStepH = 19,
              kWipeStepV = 20, kMixStep = 21, kTBarMix = 22, kTBarWipeH = 26, kTBarWipeV = 27, kWipeW = 30, kWipeH = 31;
constexpr int kPageStatus = 15, kPageAudioLevel = 40, kPageSdiStatus = 80;
constexpr int kLayerSource = 12, kOutHActive = 130, kOutVActive = 135;
constexpr int kPageCtrl = 0, kPageWinPos = 4, kPageWinSize = 5, kPageAlpha = 10;
// Label windows 0-10 on pages 0-10, registers 32-35; 11-20 on pages 1-10,
// registers 48-51: control (bit 1 load), data, position, size.
constexpr int kLabelCtrl = 32, kLabelData = 33, kLabelPos = 34, kLabelSize = 35, kLabelHigh = 16;
constexpr uint32_t kLabelLoad = 1u << 1;
constexpr uint32_t kDone = 1u << 0, kBankA = 1u << 1, kTBarAtStart = 1u << 2, kTBarAtEnd = 1u << 3;
// kManual masks two bits. Bit 1 selects the manual mix; with only bit 2 set the T-bar code takes
// the wipe branch.
constexpr uint32_t kGo = 1u << 0, kManual = 3u << 1;
constexpr uint32_t kCaptureBit = 1u << 16;
constexpr uint32_t kFrameRate = 60;  // the take model's output rate

constexpr int page(uint16_t address) { return address >> 8; }
constexpr int regOf(uint16_t address) { return address & 0xFF; }

uint32_t getBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Registers the FPGA drives itself; writes from the wire do not change them.
bool readOnly(uint16_t address) {
  if (page(address) == 0) return regOf(address) == kVersion || regOf(address) == kTakeStatus;
  // On page 0 these two offsets are ordinary writable registers. The script's setters store into
  // regs_ directly and so get past this check.
  return regOf(address) == kPageAudioLevel || regOf(address) == kPageSdiStatus;
}

// The area a wipe covers, shaped by the effect as the mixer draws it.
void wipeShape(uint32_t effect, uint32_t* w, uint32_t* h) {
  // These effects cover the area in half the travel: 1920x1080 becomes 960x540.
  if (effect == 1 || effect == 7 || (effect >= 10 && effect <= 12) || effect == 14) {
    *w /= 2;
    *h /= 2;
  } else if (effect == 15) {
    // Half the diagonal, the radius that reaches the corners: 1920x1080 gives sqrt(960² + 540²),
    // cut to 1101, for both directions.
    const uint32_t r = uint32_t(std::sqrt(double(*w / 2) * (*w / 2) + double(*h / 2) * (*h / 2)));
    *w = *h = r;
  }
}

// Which label window a register of the label block belongs to, and its
// register relative to the block; -1 outside.
int labelWindow(uint16_t address, int* reg) {
  const int p = page(address), r = regOf(address);
  if (p <= 10 && r >= kLabelCtrl && r <= kLabelSize) {
    *reg = r;
    return p;
  }
  // Page 3, register 50 gives window 13 and register 34. Page 0 has no upper block, hence the
  // lower bound of 1.
  if (p >= 1 && p <= 10 && r >= kLabelCtrl + kLabelHigh && r <= kLabelSize + kLabelHigh) {
    *reg = r - kLabelHigh;
    return p + 10;
  }
  return -1;
}

// The register of a label window's block (kLabelCtrl .. kLabelSize).
size_t labelRegister(int window, int reg) {
  // The inverse of labelWindow: window 13 with register 34 gives 3 * 256 + 34 + 16 = 818, which is
  // page 3, register 50.
  const bool high = window > 10;
  return size_t((high ? window - 10 : window) * kRegsPerPage + reg + (high ? kLabelHigh : 0));
}

}  // namespace

FpgaSim::FpgaSim() : regs_(kPages * kRegsPerPage, 0), ready_(kPages, true) {}

int FpgaSim::open(const std::string& node) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string name = "/dev/spidev1.0";
  // Only the end of the path is compared, so the node is also found below a device root.
  const bool path_ok = node.size() >= name.size() && node.compare(node.size() - name.size(), name.size(), name) == 0;
  if (!present_ || !path_ok) return -ENOENT;
  open_ = true;
  return 0;
}

void FpgaSim::close() {
  std::lock_guard<std::mutex> lock(mu_);
  open_ = false;
}

int FpgaSim::ioctl(unsigned long request, void* arg) {
  uint32_t delay = 0;
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_) return -EBADF;
    if (!arg) return -EFAULT;
    switch (request) {
      case SPI_IOC_WR_MODE32:
        mode_ = *static_cast<uint32_t*>(arg);
        return 0;
      case SPI_IOC_RD_MODE32:
        *static_cast<uint32_t*>(arg) = mode_;
        return 0;
      case SPI_IOC_WR_MODE:
        // The 8-bit request replaces the whole mode, clearing any upper bits a 32-bit request had
        // set.
        mode_ = *static_cast<uint8_t*>(arg);
        return 0;
      case SPI_IOC_RD_MODE:
        *static_cast<uint8_t*>(arg) = uint8_t(mode_);
        return 0;
      case SPI_IOC_WR_BITS_PER_WORD:
        bits_ = *static_cast<uint8_t*>(arg);
        return 0;
      case SPI_IOC_RD_BITS_PER_WORD:
        *static_cast<uint8_t*>(arg) = bits_;
        return 0;
      case SPI_IOC_WR_MAX_SPEED_HZ:
        speed_ = *static_cast<uint32_t*>(arg);
        return 0;
      case SPI_IOC_RD_MAX_SPEED_HZ:
        *static_cast<uint32_t*>(arg) = speed_;
        return 0;
      default:
        break;
    }
    // SPI_IOC_MESSAGE(n) carries n only through its size field, so the request is taken apart by
    // field: 64 bytes of 32-byte transfers mean n = 2. A size of zero or a broken multiple is no
    // message.
    if (_IOC_TYPE(request) != SPI_IOC_MAGIC || _IOC_NR(request) != 0 || _IOC_DIR(request) != _IOC_WRITE ||
        _IOC_SIZE(request) == 0 || _IOC_SIZE(request) % sizeof(spi_ioc_transfer) != 0)
      return -ENOTTY;
    const auto* tr = static_cast<const spi_ioc_transfer*>(arg);
    const size_t n = _IOC_SIZE(request) / sizeof(spi_ioc_transfer);
    uint64_t total = 0;
    for (size_t i = 0; i < n; ++i) total += tr[i].len;
    // The limit holds for the sum over all transfers of a message, as in the spidev driver.
    if (total > bufsiz_) return -EMSGSIZE;
    // An injected failure comes before any frame is decoded, so registers, memory and log stay as
    // they were.
    if (fail_err_) return -fail_err_;
    // Each transfer of a message is one frame: the daemon holds chip select
    // for a whole frame and sends one frame a message.
    for (size_t i = 0; i < n; ++i) {
      const auto* tx = reinterpret_cast<const uint8_t*>(uintptr_t(tr[i].tx_buf));
      auto* rx = reinterpret_cast<uint8_t*>(uintptr_t(tr[i].rx_buf));
      std::vector<uint8_t> zeros;
      // spidev sends zeros for a transfer without a transmit buffer, and a frame of zeros lacks
      // the sync byte.
      if (!tx) {
        zeros.assign(tr[i].len, 0);
        tx = zeros.data();
      }
      if (rx) memset(rx, 0, tr[i].len);
      // Zero in a transfer's speed or word size means the setting made for the whole device.
      frame(tx, rx, tr[i].len, tr[i].speed_hz ? tr[i].speed_hz : speed_,
            tr[i].bits_per_word ? tr[i].bits_per_word : bits_);
    }
    publishIfChanged();
    delay = delay_ms_;
    result = int(total);
  }
  // The sleep comes after the lock is released, so other callers can query or script the simulator
  // meanwhile.
  if (delay) systick_delayMs(delay);
  return result;
}

void FpgaSim::frame(const uint8_t* tx, uint8_t* rx, uint32_t len, uint32_t speed, uint8_t bits) {
  SimTransfer t;
  t.length = len;
  memcpy(t.head.data(), tx, std::min<size_t>(len, t.head.size()));
  t.speed_hz = speed;
  t.bits = bits;
  t.tick = systick_getTick();
  // A frame too short for a header or without sync is logged but changes nothing.
  if (len < 8 || tx[0] != kSync) {
    record(t);
    return;
  }
  const uint16_t wire = uint16_t(tx[2] << 8 | tx[3]);
  // The address travels shifted left by one with the lowest bit set: register 0x0110 is sent as
  // 0x0221. A register frame with that bit clear or another length is only logged.
  if ((tx[1] == kWrite || tx[1] == kRead) && len == 8 && (wire & 1)) {
    t.address = uint16_t(wire >> 1);
    if (tx[1] == kWrite) {
      t.kind = SimTransfer::Write;
      t.value = getBE32(tx + 4);
      t.well_formed = true;
      writeRegister(t.address, t.value);
    } else {
      t.kind = SimTransfer::Read;
      t.value = readRegister(t.address, true);
      // The read is served whatever the filler bytes are; a wrong one shows only in the log entry.
      t.well_formed = tx[4] == kFiller && tx[5] == kFiller && tx[6] == kFiller && tx[7] == kFiller;
      if (rx) {
        rx[4] = uint8_t(t.value >> 24);
        rx[5] = uint8_t(t.value >> 16);
        rx[6] = uint8_t(t.value >> 8);
        rx[7] = uint8_t(t.value);
      }
    }
  } else if (tx[1] == kMemory) {
    t.kind = SimTransfer::Memory;
    t.bank = tx[2] >> 6;
    t.mem_id = tx[3];
    t.line_units = uint16_t(tx[4] << 8 | tx[5]);
    t.line = uint16_t(tx[6] << 8 | tx[7]);
    const uint32_t data = len - 8, line_bytes = 3u * t.line_units;
    // A line unit is 3 bytes, so 2 units need 6. With 69 data bytes, 6 are stored and 63 count as
    // padding; if fewer arrive than announced, just those are stored and the frame is marked
    // malformed.
    const uint32_t stored = std::min(data, line_bytes);
    memory_[{t.bank, t.mem_id, t.line}].assign(tx + 8, tx + 8 + stored);
    t.padding = data - stored;
    const uint8_t* pad = tx + 8 + stored;
    t.well_formed = (tx[2] & 0x3F) == 0 && data >= line_bytes && (t.padding == 0 || t.padding == 63) &&
                    std::all_of(pad, pad + t.padding, [](uint8_t b) { return b == 0; });
  }
  record(t);
}

void FpgaSim::record(const SimTransfer& t) {
  // The log drops its oldest entry at the limit while count_ goes on rising, so transferCount may
  // exceed the length of log().
  if (log_.size() >= kLogLimit) log_.pop_front();
  log_.push_back(t);
  ++count_;
}

void FpgaSim::writeRegister(uint16_t address, uint32_t value) {
  // A take whose time has run out must be settled first, before this write changes the status or
  // starts another take.
  updateTake();
  uint32_t& r = regs_[address];
  const uint32_t old = r;
  if (readOnly(address)) return;
  // Bit 0 belongs to the FPGA, so a write keeps the stored one.
  if (page(address) != 0 && regOf(address) == kPageStatus) value = (value & ~1u) | (old & 1u);
  r = value;
  // Must run before the page test below, since label windows lie on page 0 as well as on later
  // pages.
  labelWrite(address, old, value);
  if (page(address) != 0) return;
  uint32_t& status = regs_[kTakeStatus];
  switch (regOf(address)) {
    case kTakeCtrl:
      // Entering means going from no manual bit to one or more; a change between mix and wipe only
      // evaluates the bar's position again.
      if ((value & kManual) != (old & kManual)) updateTBar((value & kManual) && !(old & kManual));
      // Only the rising edge of the go bit starts a take, so writing it again while set does
      // nothing; in manual mode the T-bar is in charge.
      if ((value & kGo) && !(old & kGo) && !(value & kManual)) {
        status &= ~kDone;
        // With the timing set to Never, done is cleared and no take runs that could set it again.
        take_running_ = take_timing_ != TakeTiming::Never;
        take_start_ = systick_getTick();
        take_duration_ = take_timing_ == TakeTiming::Fixed ? take_ms_ : takeTimeFromSteps();
        updateTake();
      }
      break;
    case kTBarMix:
    case kTBarWipeH:
    case kTBarWipeV:
      updateTBar(false);
      break;
    case kCapture:
      if ((value & kCaptureBit) && !(old & kCaptureBit)) ++captures_;
      break;
    default:
      break;
  }
}

void FpgaSim::labelWrite(uint16_t address, uint32_t old, uint32_t value) {
  int reg = 0;
  const int w = labelWindow(address, &reg);
  if (w < 0) return;
  // Data words alone do not ask for publishing; the control write that ends the load does.
  if (reg != kLabelData && value != old) labels_changed_ = true;
  // The rising load bit begins a fresh bitmap; later data words append to it.
  if (reg == kLabelCtrl && (value & kLabelLoad) && !(old & kLabelLoad)) labels_[size_t(w)].clear();
  if (reg != kLabelData) return;
  // The control register lies just below the data register in both label blocks, so the same
  // offset serves each.
  const uint16_t ctrl = uint16_t(address - kLabelData + kLabelCtrl);
  if (!(regs_[ctrl] & kLabelLoad)) {
    ++label_stray_;
    return;
  }
  // Lowest byte first, unlike the big-endian wire: 0x44332211 appends 11, 22, 33, 44.
  for (int b = 0; b < 4; ++b) labels_[size_t(w)].push_back(uint8_t(value >> (8 * b)));
}

// The T-bar drives the transition while G_TAKE_CTRL is in manual mix or
// wipe: status bit 2 while the bar is at its start, bit 3 at its end. The bar
// arriving at its end completes the take: done is set and the banks change.
void FpgaSim::updateTBar(bool entering) {
  const uint32_t ctrl = regs_[kTakeCtrl];
  uint32_t& status = regs_[kTakeStatus];
  // Cleared before the mode test, so leaving manual mode also takes both position bits away.
  status &= ~(kTBarAtStart | kTBarAtEnd);
  if (!(ctrl & kManual)) return;
  bool at_start, at_end;
  if (ctrl & (1u << 1)) {  // manual mix
    at_start = regs_[kTBarMix] == 0;
    at_end = regs_[kTBarMix] >= 1024;
  } else {
    uint32_t w = regs_[kWipeW], h = regs_[kWipeH];
    wipeShape(regs_[kEffect], &w, &h);
    // The circle has to go 10 beyond its radius: 1101 for 1920x1080 makes the end 1111 in both
    // directions.
    if (regs_[kEffect] == 15) w = h = w + 10;
    at_start = regs_[kTBarWipeH] == 0 && regs_[kTBarWipeV] == 0;
    at_end = regs_[kTBarWipeH] >= w && regs_[kTBarWipeV] >= h;
  }
  status |= (at_start ? kTBarAtStart : 0) | (at_end ? kTBarAtEnd : 0);
  // Entering with the bar already at its end does not count as a completed take.
  if (entering) {
    status &= ~kDone;
  } else if (at_end && !tbar_at_end_) {
    status = (status | kDone) ^ kBankA;
    ++takes_;
  }
  // Remembering the position makes the banks change once per arrival; the bar has to leave its end
  // before it can complete another take.
  tbar_at_end_ = at_end;
}

uint32_t FpgaSim::takeTimeFromSteps() {
  const uint32_t effect = regs_[kEffect];
  uint32_t frames;
  if (effect == 4 || effect == 5) {
    // The mix runs to 1024, rounded up to whole frames: step 17 takes 61 frames, 1016 ms at 60 a
    // second. A step of 0 counts as 1 to avoid dividing by zero.
    const uint32_t step = std::max<uint32_t>(1, regs_[kMixStep]);
    frames = (1024 + step - 1) / step;
  } else {
    uint32_t w = regs_[kWipeW], h = regs_[kWipeH];
    wipeShape(effect, &w, &h);
    const uint32_t sh = std::max<uint32_t>(1, regs_[kWipeStepH]), sv = std::max<uint32_t>(1, regs_[kWipeStepV]);
    // The slower direction decides: an unhalved 1920x1080 with steps 32 and 20 needs 60 and 54
    // frames, so 60, or 1000 ms.
    frames = std::max((w + sh - 1) / sh, (h + sv - 1) / sv);
  }
  return frames * 1000 / kFrameRate;
}

void FpgaSim::updateTake() {
  if (!take_running_ || !isSysTickTimeout(take_start_, take_duration_)) return;
  take_running_ = false;
  // Sets done and swaps the banks in one store, the same ending a T-bar take has.
  regs_[kTakeStatus] = (regs_[kTakeStatus] | kDone) ^ kBankA;
  ++takes_;
}

uint32_t FpgaSim::readRegister(uint16_t address, bool poll) {
  updateTake();
  if (address == kVersion) {
    // Compared before counting: with 3 silent polls the first three reads get the silent value and
    // the fourth the version. Reads through reg() do not count.
    const bool silent = version_polls_ < version_silent_polls_;
    if (poll) ++version_polls_;
    return silent ? version_silent_ : version_;
  }
  if (page(address) != 0 && regOf(address) == kPageAudioLevel) readLevelsFile();
  const uint32_t value = regs_[address];
  // The ready bit comes from ready_, which setLayerReady controls, and not from the stored
  // register.
  if (page(address) != 0 && regOf(address) == kPageStatus) return (value & ~1u) | (ready_[page(address)] ? 1u : 0u);
  return value;
}

uint32_t FpgaSim::reg(uint16_t address) {
  std::lock_guard<std::mutex> lock(mu_);
  const uint32_t value = readRegister(address & 0x7FFF, false);
  publishIfChanged();  // a take may have ended
  return value;
}

void FpgaSim::setReg(uint16_t address, uint32_t value) {
  std::lock_guard<std::mutex> lock(mu_);
  // Bypasses writeRegister, so read-only registers can be set and no take or capture is triggered.
  regs_[address & 0x7FFF] = value;
  publishIfChanged();
}

FpgaVideoState FpgaSim::videoState() {
  FpgaVideoState s;
  s.bank_a_on_programme = (regs_[kTakeStatus] & kBankA) != 0;
  s.output_width = int(regs_[kOutHActive] & 0xFFFF);
  s.output_height = int(regs_[kOutVActive] & 0xFFFF);
  for (int i = 0; i < kFpgaLayerPages; ++i) {
    const uint32_t* page = &regs_[(kFpgaFirstLayerPage + i) * kRegsPerPage];
    FpgaLayerState& l = s.layers[i];
    l.on = (page[kPageCtrl] & 1) != 0;
    // Four bits per layer, the first layer lowest: 0x21 gives the first layer input 1 and the
    // second input 2.
    l.input = int((regs_[kLayerSource] >> (4 * i)) & 0xF);
    // Positions are signed, so a window may start left of or above the picture: 0xFFF0 is -16.
    l.x = int16_t(page[kPageWinPos] >> 16);
    l.y = int16_t(page[kPageWinPos] & 0xFFFF);
    l.width = int(page[kPageWinSize] >> 16);
    l.height = int(page[kPageWinSize] & 0xFFFF);
    l.alpha = int(page[kPageAlpha] & 0xFFFF);
  }
  return s;
}

// Only under a device root; the file is parsed again only when it changed, so
// a meter poll costs one stat per page.
void FpgaSim::readLevelsFile() {
  const char* root = std::getenv("DEVICE_ROOT");
  if (!root || !*root) return;
  const std::string path = device_path(kFpgaLevelsFile);
  struct stat st;
  // Without the file, the levels set earlier stay in force.
  if (::stat(path.c_str(), &st) != 0) return;
  const int64_t stamp = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // A writer that renames a new file into place changes the inode even
  // within one tick of the file system's clock.
  if (stamp == levels_stamp_ && int64_t(st.st_size) == levels_size_ && int64_t(st.st_ino) == levels_inode_) return;
  levels_stamp_ = stamp;
  levels_size_ = int64_t(st.st_size);
  levels_inode_ = int64_t(st.st_ino);
  std::ifstream in(path);
  std::string page_text, word_text;
  // The file holds pairs of page and level word, decimal or 0x hex: "0x10 5" puts 5 on page 16.
  // Page 0 and pages beyond the last are skipped.
  while (in >> page_text >> word_text) {
    const long p = std::strtol(page_text.c_str(), nullptr, 0);
    const unsigned long word = std::strtoul(word_text.c_str(), nullptr, 0);
    if (p > 0 && p < kPages) regs_[size_t(p) * kRegsPerPage + kPageAudioLevel] = uint32_t(word);
  }
}

// The windows that are on; none while a bitmap is being loaded, so that a
// reader never sees one half written.
std::vector<FpgaLabel> FpgaSim::shownLabels() {
  std::vector<FpgaLabel> shown;
  for (int w = 0; w < kFpgaLabelWindows; ++w) {
    const uint32_t ctrl = regs_[labelRegister(w, kLabelCtrl)];
    // A load in any window yields the list published last, so readers keep the old labels;
    // clearing the load bit marks the labels changed again.
    if (ctrl & kLabelLoad) return last_labels_;
    if (!(ctrl & 1)) continue;
    FpgaLabel l = labelLocked(w);
    if (l.width > 0 && l.height > 0 && !l.bytes.empty()) shown.push_back(std::move(l));
  }
  return shown;
}

// Only under a device root: a simulator in a plain unit test writes nothing.
void FpgaSim::publishIfChanged() {
  const char* root = std::getenv("DEVICE_ROOT");
  if (!root || !*root) return;
  const FpgaVideoState s = videoState();
  // The state is remembered only after a successful publish, so a failed one is tried again on the
  // next call.
  if ((!published_ || s != last_state_) && fpga_state_publish(s)) {
    published_ = true;
    last_state_ = s;
  }
  if (!labels_changed_) return;
  std::vector<FpgaLabel> labels = shownLabels();
  if (labels_published_ && labels == last_labels_) {
    labels_changed_ = false;
    return;
  }
  // On failure labels_changed_ stays set, which repeats the attempt next time.
  if (fpga_labels_publish(labels)) {
    labels_published_ = true;
    labels_changed_ = false;
    last_labels_ = std::move(labels);
  }
}

std::vector<uint8_t> FpgaSim::memLine(int bank, int mem_id, int line) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = memory_.find({bank, mem_id, line});
  return it == memory_.end() ? std::vector<uint8_t>() : it->second;
}

size_t FpgaSim::memLines(int bank, int mem_id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto first = memory_.lower_bound({bank, mem_id, 0});
  auto last = memory_.lower_bound({bank, mem_id + 1, 0});
  return size_t(std::distance(first, last));
}

void FpgaSim::clearMemory() {
  std::lock_guard<std::mutex> lock(mu_);
  memory_.clear();
}

FpgaSim::LabelImage FpgaSim::labelImage(int window) {
  std::lock_guard<std::mutex> lock(mu_);
  return labelLocked(window);
}

// The caller holds mu_. A window out of range gives a default image.
FpgaSim::LabelImage FpgaSim::labelLocked(int window) {
  LabelImage image;
  if (window < 0 || window >= kFpgaLabelWindows) return image;
  const uint32_t ctrl = regs_[labelRegister(window, kLabelCtrl)];
  const uint32_t pos = regs_[labelRegister(window, kLabelPos)];
  const uint32_t size = regs_[labelRegister(window, kLabelSize)];
  image.window = window;
  image.x = int(pos >> 16);
  image.y = int(pos & 0xFFFF);
  image.width = int(size >> 16);
  image.height = int(size & 0xFFFF);
  // The shift binds before the mask: control 0x8005 has bit 0 on, style 1 from bits 2-4 and level
  // 128 from bits 8-15.
  image.style = int(ctrl >> 2 & 7);
  image.level = int(ctrl >> 8 & 0xFF);
  image.bytes = labels_[size_t(window)];
  return image;
}

size_t FpgaSim::labelStrayWords() {
  std::lock_guard<std::mutex> lock(mu_);
  return label_stray_;
}

std::vector<SimTransfer> FpgaSim::log() {
  std::lock_guard<std::mutex> lock(mu_);
  return std::vector<SimTransfer>(log_.begin(), log_.end());
}

size_t FpgaSim::transferCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return count_;
}

void FpgaSim::clearLog() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
  count_ = 0;
}

void FpgaSim::setVersion(uint32_t value, unsigned silent_polls, uint32_t silent_value) {
  std::lock_guard<std::mutex> lock(mu_);
  version_ = value;
  version_silent_polls_ = silent_polls;
  version_silent_ = silent_value;
  // Starts the silent period afresh for the new setting.
  version_polls_ = 0;
}

unsigned FpgaSim::versionPolls() {
  std::lock_guard<std::mutex> lock(mu_);
  return version_polls_;
}

void FpgaSim::setLayerReady(int page, bool ready) {
  std::lock_guard<std::mutex> lock(mu_);
  if (page >= 0 && page < kPages) ready_[page] = ready;
}

void FpgaSim::setTakeTimeMs(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mu_);
  take_timing_ = TakeTiming::Fixed;
  // A take already running keeps the duration it was started with.
  take_ms_ = ms;
}

void FpgaSim::setTakeNever() {
  std::lock_guard<std::mutex> lock(mu_);
  take_timing_ = TakeTiming::Never;
  // Also abandons a running take, leaving done clear and the banks unchanged.
  take_running_ = false;
}

void FpgaSim::setTakeFromSteps() {
  std::lock_guard<std::mutex> lock(mu_);
  take_timing_ = TakeTiming::FromSteps;
}

unsigned FpgaSim::takesCompleted() {
  std::lock_guard<std::mutex> lock(mu_);
  // Settles a take whose time has passed, so the count is right even without bus traffic.
  updateTake();
  publishIfChanged();
  return takes_;
}

unsigned FpgaSim::captures() {
  std::lock_guard<std::mutex> lock(mu_);
  return captures_;
}

void FpgaSim::setSdiStatus(int input, uint32_t word) {
  std::lock_guard<std::mutex> lock(mu_);
  // Inputs 0-3 map to pages 1-4: input 0 is stored at 256 + 80 = 336. Others are ignored.
  if (input >= 0 && input < 4) regs_[(input + 1) * kRegsPerPage + kPageSdiStatus] = word;
}

void FpgaSim::setAudioLevel(int page, uint32_t word) {
  std::lock_guard<std::mutex> lock(mu_);
  if (page > 0 && page < kPages) regs_[page * kRegsPerPage + kPageAudioLevel] = word;
}

void FpgaSim::setNodePresent(bool present) {
  std::lock_guard<std::mutex> lock(mu_);
  // Affects later open calls only; a node already open goes on working.
  present_ = present;
}

void FpgaSim::failTransfers(int err) {
  std::lock_guard<std::mutex> lock(mu_);
  // Takes a positive errno value, which ioctl returns negated; 0 ends the failures.
  fail_err_ = err;
}

void FpgaSim::setBufSize(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  bufsiz_ = bytes;
}

void FpgaSim::setTransferDelayMs(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mu_);
  delay_ms_ = ms;
}

uint32_t FpgaSim::mode() {
  std::lock_guard<std::mutex> lock(mu_);
  return mode_;
}

uint8_t FpgaSim::bitsPerWord() {
  std::lock_guard<std::mutex> lock(mu_);
  return bits_;
}

uint32_t FpgaSim::maxSpeedHz() {
  std::lock_guard<std::mutex> lock(mu_);
  return speed_;
}

bool FpgaSim::isOpen() {
  std::lock_guard<std::mutex> lock(mu_);
  return open_;
}

FpgaSim& FpgaSim_Board() {
  // One instance for the whole process, built on first use.
  static FpgaSim board;
  return board;
}
