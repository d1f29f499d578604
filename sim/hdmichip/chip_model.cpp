// What the chips show at their status registers: a source on each input chip
// and the FPGA's parallel bus on each output chip. Registers are written as
// page:register; multi-byte values most significant byte first.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "gsv2k11_map.h"
#include "hdmichip_sim.h"

namespace {

const HdmiChipSim::Timing kTimings[] = {
    {"1080p60", 1920, 1080, 2200, 1125, 44, 148, 5, 36, false, 148, true, true, 16},
    {"1080p50", 1920, 1080, 2640, 1125, 44, 148, 5, 36, false, 148, true, true, 31},
    {"1080i60", 1920, 1080, 2200, 1125, 44, 148, 5, 15, true, 74, true, true, 5},
    {"1080i50", 1920, 1080, 2640, 1125, 44, 148, 5, 15, true, 74, true, true, 20},
    {"720p60", 1280, 720, 1650, 750, 40, 220, 5, 20, false, 74, true, true, 4},
    {"480p60", 720, 480, 858, 525, 62, 60, 6, 30, false, 27, false, false, 2},
    {"2160p30", 3840, 2160, 4400, 2250, 88, 296, 10, 72, false, 297, true, true, 95},
    {"2160p60", 3840, 2160, 4400, 2250, 88, 296, 10, 72, false, 594, true, true, 97},
};

void setBit(uint8_t& r, int bit, bool on) {
  if (on)
    r = uint8_t(r | (1u << bit));
  else
    r = uint8_t(r & ~(1u << bit));
}

void put16(uint8_t* page, uint8_t reg, uint16_t v) {
  page[reg] = uint8_t(v >> 8);
  page[uint8_t(reg + 1)] = uint8_t(v);
}

// A clock in MHz as the 3-byte PLL counters hold it: (MHz << 8), first byte 2 bits.
void putPllClock(uint8_t* page, uint8_t reg, int mhz) {
  const uint32_t v = uint32_t(mhz) << 8;
  page[reg] = uint8_t((v >> 16) & 3);
  page[uint8_t(reg + 1)] = uint8_t(v >> 8);
  page[uint8_t(reg + 2)] = uint8_t(v);
}

}  // namespace

const HdmiChipSim::Timing* HdmiChipSim::findTiming(const std::string& name) {
  for (const Timing& t : kTimings)
    if (name == t.name) return &t;
  return nullptr;
}

void HdmiChipSim::resetChip(int c) {
  Chip& ch = chips_[c];
  memset(ch.regs, 0, sizeof ch.regs);
  ch.held = true;
  ch.pollsSinceHpd = 0;
  ch.hpdHigh = false;
  ch.lastEncrypted = 0;
  memset(ch.edidRam, 0, sizeof ch.edidRam);
  memset(ch.sent, 0, sizeof ch.sent);
  memset(ch.scdc, 0, sizeof ch.scdc);
}

// Status registers follow the modelled signal at every read.
// A status poll is a read of +5V (03:10); the source's clock and locks come
// a number of them after hot-plug high.
void HdmiChipSim::refresh(int c, bool statusPoll) {
  Chip& ch = chips_[c];
  auto& R = ch.regs;
  // PLL calibration of the chip start-up: busy flag done, a count in range.
  R[0x02][0x9C] = 0x20;
  R[0x02][0x91] = pllCount_;
  if (c >= 5) {
    const int mhz = outputMHz_[c - 5];
    const bool bus = mhz > 0;
    setBit(R[0x06][0x8C], 7, bus);
    setBit(R[0x06][0x9B], 3, bus);
    putPllClock(R[0x06], 0x90, mhz);
    setBit(R[0x03][0x3F], 0, bus);
    setBit(R[0x03][0x3F], 1, bus);
    // The transmitter PLL follows the bus once the transmitter's core is
    // powered (divider 1 unless set, multiplier 5, post divider 5; multiplier
    // 10 for a bus carrying two pixels a clock); until then 02:91
    // holds the start-up calibration count.
    const bool tx = R[0x70][gsv2k11map::kTxCoreReg] & gsv2k11map::kTxCoreMask;
    R[0x02][0x8C] = uint8_t((bus && tx ? 0x80 : 0) | (txDivider_[c - 5] & 0x1F));
    setBit(R[0x02][0x9B], 3, bus && tx);
    if (tx) putPllClock(R[0x02], 0x90, mhz);
    put16(R[0x02], 0x8D, dualPixel_[c - 5] ? 10 : 5);
    R[0x02][0xEC] &= 0xF8;
    setBit(R[0x70][0xF1], 0, sink_[c - 5]);
    return;
  }
  const Source& s = sources_[c];
  const bool hpd = R[0x00][0xBB] & 1;
  if (hpd != ch.hpdHigh) {
    ch.hpdHigh = hpd;
    ch.pollsSinceHpd = 0;
  }
  if (hpd && statusPoll) ++ch.pollsSinceHpd;
  const bool present = s.connected && s.timing;
  const uint32_t polls = ch.pollsSinceHpd;
  const bool clock = present && hpd && polls >= uint32_t(clockAfterPolls_);
  const bool lanes = clock && polls >= uint32_t(clockAfterPolls_) + 1;
  const bool locked = lanes && !s.neverLocks && polls >= uint32_t(clockAfterPolls_) + 2;

  setBit(R[0x03][0x10], 1, present);  // +5V
  setBit(R[0x20][0x00], 7, clock);
  setBit(R[0x20][0x00], 3, locked);  // DE regeneration lock
  setBit(R[0x20][0x00], 4, locked);  // vertical lock
  setBit(R[0x20][0x00], 5, clock && s.hdmi);
  setBit(R[0x03][0x35], 5, clock && s.hdmi);  // HDMI mode
  setBit(R[0x03][0x36], 5, clock && s.hdmi && s.avMute);
  const uint8_t deep = s.depth == 30 ? 1 : s.depth == 36 ? 2 : 0;
  R[0x20][0x03] = uint8_t(clock ? deep << 4 : 0);
  const int wireMHz = present ? s.timing->pixelMHz * s.depth / 24 + s.clockOffsetMHz : 0;
  put16(R[0x02], 0x39, uint16_t(clock ? (wireMHz * 5) & 0x0FFF : 0));  // divided by 5 << (02:2F & 7)
  R[0x02][0x2F] &= 0xF8;
  R[0x02][0x33] = R[0x02][0x36] = 0;  // lane counters agree

  // Equaliser lanes 27, 28, 29: adapted (16), a wide open eye.
  for (uint8_t lane : {0x27, 0x28, 0x29}) {
    R[lane][0x20] = lanes ? 16 : 0;
    put16(R[lane], 0x92, lanes ? 6000 : 0);
    R[lane][0x96] = lanes ? 20 : 0;
    R[lane][0x3A] = 0;
  }

  // Timing registers, page 20: sizes of the frame, or of a field when
  // interlaced; vertical totals and sync in half lines.
  uint8_t* t = R[0x20];
  if (clock) {
    const Timing& m = *s.timing;
    const uint16_t fieldActive = m.interlaced ? m.vActive / 2 : m.vActive;
    const uint16_t halfLines = m.interlaced ? m.vTotal : uint16_t(2 * m.vTotal);
    t[0x0C] = uint8_t((m.hPositive ? 0x80 : 0) | (m.vPositive ? 0x40 : 0) | (m.interlaced ? 0x20 : 0) |
                      ((m.hActive >> 8) & 0x1F));
    t[0x0D] = uint8_t(m.hActive);
    put16(t, 0x0E, fieldActive);
    put16(t, 0x26, m.hTotal);
    put16(t, 0x2A, m.hSync);
    put16(t, 0x2C, m.hBack);
    put16(t, 0x2E, halfLines);
    put16(t, 0x36, uint16_t(2 * m.vSync));
    put16(t, 0x3A, uint16_t(2 * m.vBack));
  } else {
    for (uint8_t r : {0x0C, 0x0D, 0x0E, 0x0F, 0x26, 0x27, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x36, 0x37, 0x3A, 0x3B})
      t[r] = 0;
  }

  // HDCP: encrypted once the clock runs; a change is flagged until acknowledged.
  const uint8_t encrypted = clock && s.hdcp ? 1 : 0;
  setBit(R[0x03][0x39], 5, encrypted);
  if (encrypted != ch.lastEncrypted) setBit(R[0x03][0x39], 4, true);
  ch.lastEncrypted = encrypted;
  setBit(R[0x03][0x3A], 1, encrypted && s.hdcp == 22);

  // The parallel output towards the FPGA locks while it is enabled and the
  // receiver is locked.
  setBit(R[0x06][0x8C], 7, locked && (R[0x14][0x00] & 1));
  sendPackets(c, locked && s.hdmi);
}

// Status bits acknowledged by writing their acknowledge bit; the interrupt
// status bytes are write-one-to-clear; hot-plug going high lets the source
// read the EDID; the output's DDC engine runs when started.
void HdmiChipSim::afterWrite(int c, uint8_t page, uint8_t reg, uint8_t old) {
  uint8_t& r = chips_[c].regs[page][reg];
  if (page == 0x03 && reg == 0x39 && (r & 0x40)) r = uint8_t(r & ~0x50);
  if (page == 0x03 && reg == 0x11 && (r & 0x04)) r = uint8_t(r & ~0x05);
  if (page == 0x03 && reg == 0x38 && (r & 0x44)) r = uint8_t(r & ~0x55);
  if (page == gsv2k11map::kIrqPage) {
    uint8_t irq = 0;
    for (const auto& bit : gsv2k11map::kRxIrq)
      if (bit.reg == reg) irq = uint8_t(irq | bit.mask);
    if (irq) r = uint8_t(old & ~(r & irq));
  }
  if (c < 5 && page == 0x00 && reg == 0xBB && (r & 1) && !(old & 1)) sourceReadsEdid(c);
  if (c >= 5 && page == 0x70 && reg == 0x22 && (r & 1)) ddcTransfer(c);
}

void HdmiChipSim::setSource(int input, const Source& source) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (input >= 0 && input < 5) sources_[input] = source;
}

void HdmiChipSim::setClockAfterPolls(int polls) {
  std::lock_guard<std::mutex> hold(mutex_);
  clockAfterPolls_ = polls < 0 ? 0 : polls;
}

void HdmiChipSim::setOutput(int output, int busMHz, bool dualPixel) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (output < 0 || output > 1) return;
  outputMHz_[output] = busMHz < 0 ? 0 : busMHz;
  dualPixel_[output] = dualPixel;
}

void HdmiChipSim::setSink(int output, bool present) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (output >= 0 && output < 2) sink_[output] = present;
}

void HdmiChipSim::setTxDivider(int output, uint8_t divider) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (output >= 0 && output < 2) txDivider_[output] = divider;
}

void HdmiChipSim::setPllCount(uint8_t count) {
  std::lock_guard<std::mutex> hold(mutex_);
  pllCount_ = count;
}

void HdmiChipSim::setEdidFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(mutex_);
  edidFolder_ = folder;
}

bool HdmiChipSim::command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  if (!(in >> verb)) return true;  // an empty line
  if (verb == "input") {
    int n;
    std::string what;
    if (!(in >> n >> what) || n < 0 || n > 4) return false;
    Source s;
    if (what != "off") {
      s.timing = findTiming(what);
      if (!s.timing) return false;
      s.connected = true;
      for (std::string opt; in >> opt;) {
        if (opt == "deep") {
          if (!(in >> s.depth) || (s.depth != 24 && s.depth != 30 && s.depth != 36)) return false;
        } else if (opt == "dvi") {
          s.hdmi = false;
        } else if (opt == "hdcp") {
          if (!(in >> s.hdcp) || (s.hdcp != 14 && s.hdcp != 22)) return false;
        } else if (opt == "nolock") {
          s.neverLocks = true;
        } else if (opt == "ycbcr444" || opt == "ycbcr422" || opt == "ycbcr420") {
          s.colorSpace = opt == "ycbcr422" ? 1 : opt == "ycbcr444" ? 2 : 3;
          s.quantization = 0;
        } else if (opt == "bt601" || opt == "bt709") {
          s.colorimetry = opt == "bt601" ? 1 : 2;
        } else if (opt == "quant") {
          if (!(in >> s.quantization) || s.quantization < 0 || s.quantization > 3) return false;
        } else if (opt == "hdmivic") {
          if (!(in >> s.hdmiVic) || s.hdmiVic < 1 || s.hdmiVic > 4) return false;
        } else if (opt == "clock") {
          if (!(in >> s.clockOffsetMHz) || s.clockOffsetMHz < -20 || s.clockOffsetMHz > 20) return false;
        } else if (opt == "channels") {
          if (!(in >> s.channels) || s.channels < 2 || s.channels > 8) return false;
        } else if (opt == "fs") {
          if (!(in >> s.fsCode) || s.fsCode < 0 || s.fsCode > 15) return false;
        } else if (opt == "noaudio") {
          s.audio = false;
        } else if (opt == "avmute") {
          s.avMute = true;
        } else {
          return false;
        }
      }
    }
    setSource(n, s);
    return true;
  }
  if (verb == "pll") {
    int count;
    if (!(in >> count) || count < 0 || count > 255) return false;
    setPllCount(uint8_t(count));
    return true;
  }
  if (verb == "clock-after") {
    int polls;
    if (!(in >> polls)) return false;
    setClockAfterPolls(polls);
    return true;
  }
  if (verb == "output" || verb == "sink") {
    int n;
    std::string what;
    if (!(in >> n >> what) || n < 0 || n > 1) return false;
    if (verb == "sink") {
      if (what != "on" && what != "off") return false;
      setSink(n, what == "on");
      return true;
    }
    int mhz = 0;
    if (what != "off" && (sscanf(what.c_str(), "%d", &mhz) != 1 || mhz <= 0 || mhz > 1023)) return false;
    std::string pixels;
    const bool dual = (in >> pixels) && pixels == "x2";
    if (!pixels.empty() && !dual) return false;
    setOutput(n, mhz, dual);
    return true;
  }
  if (verb == "stats" || verb == "log" || verb == "outputs") {
    std::string path;
    if (!(in >> path)) return false;
    std::ofstream out(path + ".tmp");
    if (verb == "stats") {
      out << stats();
    } else if (verb == "outputs") {
      out << outputs();
    } else {
      for (const Event& e : events()) out << e.text() << "\n";
    }
    out.close();
    return std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
  }
  if (verb == "clear-log") {
    clearEvents();
    return true;
  }
  return false;
}
