// The signal beyond timing: a source's packets and audio on the input chips
// and the EDID it reads from their RAM, the sink's DDC on the output chips
// and what the outputs send. Packet areas, validity and interrupt bits are
// the driver's unverified map (chipmap/gsv2k11_map.h); every other register
// is written out here on its own.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gsv2k11_map.h"
#include "hdmichip_sim.h"

namespace map = gsv2k11map;

namespace {

void setBit(uint8_t& r, int bit, bool on) {
  if (on)
    r = uint8_t(r | (1u << bit));
  else
    r = uint8_t(r & ~(1u << bit));
}

void checksum(uint8_t* p) {
  uint8_t sum = 0;
  for (int i = 0; i < 4 + p[2]; ++i)
    if (i != 3) sum = uint8_t(sum + p[i]);
  p[3] = uint8_t(-sum);
}

std::string hex(const uint8_t* b, size_t n) {
  std::string s;
  char x[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(x, sizeof x, "%02X", b[i]);
    s += x;
  }
  return s;
}

}  // namespace

uint8_t& HdmiChipSim::edidByte(int c, uint8_t reg) {
  const int half = (chips_[c].regs[0x26][0x7A] >> 4) & 1;
  return chips_[c].edidRam[half * 256 + reg];
}

// Each packet the source sends while locked; a new or changed one is placed
// in its area with its validity bit and interrupt raised.
void HdmiChipSim::sendPackets(int c, bool locked) {
  Chip& ch = chips_[c];
  auto& R = ch.regs;
  const Source& s = sources_[c];
  const bool audio = locked && s.audio;

  setBit(R[0x22][0x04], 0, audio);                    // audio present
  setBit(R[0x22][0x19], 2, audio);                    // sample audio
  setBit(R[0x22][0x19], 7, audio && s.channels > 2);  // multichannel layout in the InfoFrame
  setBit(R[0x20][0x00], 1, audio && s.channels > 2);  // multichannel layout
  setBit(R[0x03][0x34], 5, audio);                    // N valid
  const uint32_t n = audio ? 6144 : 0;
  R[0x20][0x09] = uint8_t(n >> 16);
  R[0x20][0x0A] = uint8_t(n >> 8);
  R[0x20][0x0B] = uint8_t(n);

  uint8_t p[16][32] = {};
  if (locked) {
    uint8_t* avi = p[map::kAvi];
    avi[0] = 0x82, avi[1] = 0x02, avi[2] = 0x0D;
    const bool ycc = s.colorSpace != 0;
    avi[4] = uint8_t(s.colorSpace << 5);
    avi[5] = uint8_t(s.colorimetry << 6 | 0x28);  // 16:9, active format as the picture
    avi[6] = uint8_t(ycc ? 0 : s.quantization << 2);
    const bool fourK = s.timing->hActive >= 3840;
    avi[7] = uint8_t(s.hdmiVic && fourK ? 0 : s.vic >= 0 ? s.vic : s.timing->vic);
    avi[8] = uint8_t(ycc ? s.quantization << 6 : 0);
    checksum(avi);
    if (s.hdmiVic) {
      uint8_t* vs = p[map::kVendor];
      vs[0] = 0x81, vs[1] = 0x01, vs[2] = 0x05;
      vs[4] = 0x03, vs[5] = 0x0C, vs[6] = 0x00, vs[7] = 0x20, vs[8] = uint8_t(s.hdmiVic);
      checksum(vs);
    }
    uint8_t* gcp = p[map::kGcp];
    gcp[0] = 0x03;
    gcp[3] = s.avMute ? 0x01 : 0x10;
    gcp[4] = s.depth == 30 ? 5 : s.depth == 36 ? 6 : 0;
  }
  if (audio) {
    uint8_t* aif = p[map::kAudioIf];
    aif[0] = 0x84, aif[1] = 0x01, aif[2] = 0x0A;
    aif[4] = uint8_t(s.channels - 1);
    aif[7] = s.channels > 2 ? 0x13 : 0x00;
    checksum(aif);
    const uint8_t cs[5] = {0x00, 0x00, 0x00, uint8_t(s.fsCode), 0x0B};  // PCM, 24 bits
    memcpy(p[map::kChannelStatus], cs, 5);
  }

  const struct {
    uint8_t kind;
    map::RxEvent event;
  } kSent[] = {{map::kAvi, map::AvIfValid},
               {map::kVendor, map::VsValid},
               {map::kGcp, map::GcValid},
               {map::kAudioIf, map::AudIfValid},
               {map::kChannelStatus, map::CsDataValid}};
  for (const auto& k : kSent) {
    const map::Area area = map::kRxArea[k.kind];
    const map::IrqBit valid = map::kRxValid[k.kind];
    const bool on = k.kind == map::kChannelStatus ? audio : p[k.kind][0] != 0;
    setBit(R[0x22][valid.reg], __builtin_ctz(valid.mask), on);
    if (!on) {
      memset(ch.sent[k.kind], 0, sizeof ch.sent[k.kind]);
      continue;
    }
    if (memcmp(ch.sent[k.kind], p[k.kind], area.size) == 0 && ch.sent[k.kind][31] == 1) continue;
    memcpy(&R[area.page][area.reg], p[k.kind], area.size);
    memcpy(ch.sent[k.kind], p[k.kind], area.size);
    ch.sent[k.kind][31] = 1;
    const map::IrqBit irq = map::kRxIrq[k.event];
    R[map::kIrqPage][irq.reg] |= irq.mask;
    if (k.kind == map::kChannelStatus) {
      const map::IrqBit nChange = map::kRxIrq[map::NChange];
      R[map::kIrqPage][nChange.reg] |= nChange.mask;
    }
  }
}

// Hot-plug high: a connected source reads the EDID RAM over DDC, when the
// RAM is released to the bus (26:77 bit 2 set, 26:7D bit 0 clear).
void HdmiChipSim::sourceReadsEdid(int c) {
  Chip& ch = chips_[c];
  if (!sources_[c].connected) return;
  if (!(ch.regs[0x26][0x77] & 0x04) || (ch.regs[0x26][0x7D] & 0x01)) return;
  const int blocks = 1 + (ch.edidRam[126] > 3 ? 3 : ch.edidRam[126]);
  ch.edidRead.assign(ch.edidRam, ch.edidRam + 128 * blocks);
  ++ch.edidReads;
  if (edidFolder_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(edidFolder_, ec);
  const std::string file = edidFolder_ + "/input" + std::to_string(c) + ".edid";
  std::ofstream(file + ".tmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(ch.edidRead.data()), std::streamsize(ch.edidRead.size()));
  std::rename((file + ".tmp").c_str(), file.c_str());
}

// The output's DDC engine: device 70:1E (bit 0 read), offset 70:20, data
// 70:21; done at 70:1C bit 0, read data at 70:1D. Only a present sink's
// SCDC (0xA8) answers; anything else never completes.
void HdmiChipSim::ddcTransfer(int c) {
  Chip& ch = chips_[c];
  auto& R = ch.regs;
  R[0x70][0x22] = uint8_t(R[0x70][0x22] & ~1);
  const uint8_t device = R[0x70][0x1E], offset = R[0x70][0x20];
  if ((device & 0xFE) != 0xA8 || !sink_[c - 5]) {
    setBit(R[0x70][0x1C], 0, false);
    return;
  }
  if (device & 1)
    R[0x70][0x1D] = ch.scdc[offset];
  else
    ch.scdc[offset] = R[0x70][0x21];
  setBit(R[0x70][0x1C], 0, true);
}

std::vector<uint8_t> HdmiChipSim::edidRead(int input) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return input >= 0 && input < 5 ? chips_[input].edidRead : std::vector<uint8_t>();
}

int HdmiChipSim::edidReads(int input) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return input >= 0 && input < 5 ? chips_[input].edidReads : 0;
}

uint8_t HdmiChipSim::scdc(int output, uint8_t offset) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return output >= 0 && output < 2 ? chips_[5 + output].scdc[offset] : 0;
}

std::string HdmiChipSim::outputs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::ostringstream o;
  for (int n = 0; n < 2; ++n) {
    const auto& R = chips_[5 + n].regs;
    const map::Area avi = map::kTxArea[map::kAvi], aif = map::kTxArea[map::kAudioIf];
    const uint32_t nValue = uint32_t(R[0x40][0x05] & 0x0F) << 16 | uint32_t(R[0x40][0x06]) << 8 | R[0x40][0x07];
    char word[8];
    snprintf(word, sizeof word, "%04X", unsigned(R[0x42][0xFB] | R[0x42][0xFC] << 8));
    o << "output " << n << " tmds " << ((R[0x70][0xF2] & 0x80) ? 1 : 0) << " scrambling "
      << ((R[0x70][0xF1] & 0x20) ? 1 : 0) << " scdc20 " << int(chips_[5 + n].scdc[0x20]) << " packets " << word
      << " avi " << hex(&R[avi.page][avi.reg], avi.size) << " vic " << int(R[avi.page][avi.reg + 7]) << " audio-if "
      << hex(&R[aif.page][aif.reg], aif.size) << " n " << nValue << "\n";
  }
  return o.str();
}
