// What an output sends besides the picture: its packets (AVI rebuilt for
// the output's colour space, audio InfoFrame, channel status and the rest),
// the information its source hands it every valid pass, and its audio from
// the parallel audio input.
#include "av_hal.h"
#include "chipmap/gsv2k11_map.h"
#include "gsv2k11.h"
#include "gsv2k11_csc.h"
#include "gsv2k11_internal.h"
#include "gsv2k11_io.h"

using namespace gsv2k11;
namespace map = gsv2k11map;

namespace {

// Brings each transmitter in line with its sources in two separate passes. Gsv2k11_TxPropagate
// compares the video source's packet flags with the output's, passes on what changed and ends with
// the colour stage, which relies on the outColorSpace that sendAvi stored. Gsv2k11_LogicAudioRx
// walks the outputs fed by an audio input and sets up those whose audio record differs. That
// record, tx->audio, doubles as the memory of what was last set up, and its changeFlags tell
// whether the setup went through.
constexpr uint16_t kAudioFlags = 0x1C02;  // audio samples, clock regeneration, channel status, InfoFrame

// Writes a packet into an area, never more than the area holds; the packet
// is switched off around the write.
void writeArea(AvPort* tx, uint16_t flag, map::Area area, const Packet& p, uint8_t size) {
  // An area of size 0 has no place in the chip, so neither the bytes nor the enable flag are
  // touched. Otherwise the packet ends up switched on, even if it was off before.
  if (!area.size) return;
  const uint8_t n = size < area.size ? size : area.size;
  TxPacketEnable(tx, flag, false);
  WriteBytes(tx->device, area.page, area.reg, n, p.bytes);
  TxPacketEnable(tx, flag, true);
}

// Sends the AVI that PlanOutputAvi builds, not the source's own bytes, and sets the chip's input
// and output colour format from the same plan so that packet and picture agree.
void sendAvi(AvPort* tx, const Packet& source) {
  const AvDevice* d = tx->device;
  AvVideoInfo& v = *tx->video;
  AvPort* root = nullptr;
  // True only when the route begins at a receiver whose colour space is 1; a route without a root
  // counts as false.
  const bool receiver422 = AvCoreVideoRoot(tx, &root) == 0 && AvIsReceiver(root) && root->video->colorSpace == 1;
  const AviPlan plan =
      PlanOutputAvi(source, v.colorSpace, v.outColorimetry, tx->txLink->hdmiMode, v.pixelRepetition, receiver422);
  // colourStage chooses between converter and bypass from this value, so it has to be stored
  // before that stage runs.
  tx->txLink->outColorSpace = plan.outSpace;
  KeepBit(d, 0x40, 0x20, 0x08, plan.family);
  KeepField(d, 0x40, 0x20, 0xF0, plan.inputFormat);
  KeepField(d, 0x40, 0x21, 0xC0, plan.outputFormat);
  KeepBit(d, 0x40, 0x22, 0x02, plan.wide);
  KeepField(d, 0x40, 0x23, 0xFF, plan.repetition);
  writeArea(tx, map::kPacketFlag[map::kAvi], map::kTxArea[map::kAvi], plan.packet, kPacketBytes);
  AvCoreLog("Port%d: Y1Y0 = %d", tx->number, plan.outSpace);
}

void sendAudioIf(AvPort* tx, const Packet& source) {
  const AvDevice* d = tx->device;
  const uint16_t flag = map::kPacketFlag[map::kAudioIf];
  // From 32 up, byte 4 goes out unchanged only in the wide area. The regular area then gets a copy
  // with 19 in byte 4 and the upper half of byte 1 cleared, for example 0x17 becomes 0x07. Both
  // edits alter the sum, so the checksum is redone before the copy is written.
  if (PacketByte(source, 4) >= 32) {
    WriteBytes(d, map::kTxAudioIfWide.page, map::kTxAudioIfWide.reg, source.size, source.bytes);
    WriteBit(d, 0x40, 0x50, 0x20, true);
    Packet regular = source;
    SetPacketByte(regular, 1, uint8_t(PacketByte(regular, 1) & 0x0F));
    SetPacketByte(regular, 4, 19);
    PacketChecksum(regular);
    writeArea(tx, flag, map::kTxArea[map::kAudioIf], regular, regular.size);
  } else {
    // Clears the bit an earlier wide packet may have left set.
    WriteBit(d, 0x40, 0x50, 0x20, false);
    writeArea(tx, flag, map::kTxArea[map::kAudioIf], source, source.size);
  }
}

// Builds the five bytes from tx->audio alone, so the caller must have updated that record first.
// With csMode 0, codingType 1, csCopy 1 and csEmphasis 0 the first byte is 0x04; wordLength 11
// with clockAccuracy 0 makes the last one 0x0B.
void sendChannelStatus(AvPort* tx) {
  const AvAudioInfo& a = *tx->audio;
  const uint8_t mode = uint8_t((a.csMode & 1) | (a.codingType != 1 ? 2 : 0));
  const uint8_t cs[5] = {
      uint8_t(mode | (a.csCopy & 1) << 2 | (a.csEmphasis & 7) << 3),
      a.csCategory,
      uint8_t(a.csSource & 0x0F),
      IecFrequencyCode(a.sampleRate),
      uint8_t((a.wordLength & 0x0F) | (a.clockAccuracy & 3) << 4),
  };
  WriteBytes(tx->device, 0x40, map::kTxCsReg, 5, cs);
  TxPacketEnable(tx, map::kPacketFlag[map::kChannelStatus], true);
}

// The output colour stage: DVI colour flags, the RGB-to-YCbCr converter for
// a YCbCr output, 24-bit colour where deep colour cannot go.
void colourStage(AvPort* tx) {
  const AvDevice* d = tx->device;
  const AvTxLink& l = *tx->txLink;
  const AvVideoInfo& v = *tx->video;
  if (!l.hdmiMode) {
    KeepBit(d, 0x40, 0x20, 0x08, l.outColorSpace != 0);
    KeepField(d, 0x40, 0x21, 0xC0, 0);
  }
  if (l.outColorSpace != 0) {
    // Colorimetry 66 and 71 share the table for 71; any other value takes the one for 67.
    const bool bt709 = v.outColorimetry == 66 || v.outColorimetry == 71;
    const CscEntry* e = FindCsc(128, bt709 ? 71 : 67);
    uint8_t now[gsv2k11map::kCscBytes];
    ReadBytes(d, 0x40, 0x2C, sizeof now, now);
    bool same = true;
    for (int i = 0; i < gsv2k11map::kCscBytes; ++i) same = same && now[i] == e->bytes[i];
    // The coefficients are rewritten only when the chip holds different ones, so a steady picture
    // costs a read on each pass and no write.
    if (!same) WriteBytes(d, 0x40, 0x2C, sizeof now, e->bytes);
    // The 4 sets the top bit of the three-bit field, the same 0x80 that the other branch clears.
    // The lower two bits repeat bits 6 and 5 of the first coefficient byte: 0x48 gives 4 | 2 = 6,
    // which stands in the register as 0xC0.
    KeepField(d, 0x40, 0x2B, 0xE0, uint8_t(4 | ((e->bytes[0] >> 5) & 3)));
  } else {
    KeepBit(d, 0x40, 0x2B, 0x80, false);
  }
  if (!l.hdmiMode || v.tmdsClock > 450) KeepField(d, 0x40, 0x53, 0x0F, 4);
}

// Besides real differences, a target that lacks one of the kAudioFlags counts as different.
// TxAudioConfig clears changeFlags when the link is not ready, so the setup is tried again on
// later passes until it succeeds.
bool audioDiffers(const AvAudioInfo& a, const AvAudioInfo& t) {
  return a.nValue != t.nValue || a.sampleRate != t.sampleRate || a.channels != t.channels || a.csSource != t.csSource ||
         a.wordLength != t.wordLength || a.csMode != t.csMode || a.codingType != t.codingType ||
         a.audioType != t.audioType || a.packetKind != t.packetKind || a.inputInterface != t.inputInterface ||
         a.layout != t.layout || (t.changeFlags & kAudioFlags) != kAudioFlags;
}

void fifoWatch(AvPort* tx) {
  const AvDevice* d = tx->device;
  // Coded audio for a sink without capability bit 28 gets bit 0x02 of 0x51 cleared, and the FIFO
  // is not looked at.
  if (tx->audio->codingType != 1 && !(tx->txLink->sinkCaps & (1u << 28))) {
    WriteBit(d, 0x40, 0x51, 0x02, false);
    return;
  }
  if (Read(d, 0x03, 0xE0) & 0x02) {
    Pulse(d, 0x42, 0x64, 0x01);
    AvCoreLog("Port%d: Audio Recover From Fifo Full", tx->number);
    WriteBit(d, 0x03, 0xE0, 0x04, true);
  }
}

}  // namespace

namespace gsv2k11 {

// The low eight flags live in register 0xFB and the next seven in 0xFC; flag bit 15 is masked out.
// For kAudioFlags, 0x1C02, the masks are 0x02 and 0x1C. KeepField takes its value unshifted, so
// switching on passes 0x1C >> 2 = 7 for the second.
void TxPacketEnable(AvPort* tx, uint16_t flags, bool on) {
  for (int i = 0; i < 2; ++i) {
    const uint8_t mask = uint8_t(flags >> (8 * i)) & (i ? 0x7F : 0xFF);
    if (mask) KeepField(tx->device, 0x42, uint8_t(0xFB + i), mask, on ? uint8_t(mask >> ShiftOf(mask)) : 0);
  }
}

void TxStopPacket(AvPort* tx, uint8_t kind) { TxPacketEnable(tx, map::kPacketFlag[kind], false); }

// The control packet and channel status ignore p: the first is only switched on, the second is
// built from tx->audio. A kind beyond the table does nothing.
void TxSendPacket(AvPort* tx, uint8_t kind, const Packet& p) {
  switch (kind) {
    case map::kAvi:
      sendAvi(tx, p);
      break;
    case map::kAudioIf:
      sendAudioIf(tx, p);
      break;
    case map::kGcp:
      TxPacketEnable(tx, map::kPacketFlag[map::kGcp], true);
      break;
    case map::kChannelStatus:
      sendChannelStatus(tx);
      break;
    default:
      if (kind < map::kPacketKinds) writeArea(tx, map::kPacketFlag[kind], map::kTxArea[kind], p, p.size);
      break;
  }
}

void TxAudioConfig(AvPort* tx) {
  const AvDevice* d = tx->device;
  const AvTxLink& l = *tx->txLink;
  AvAudioInfo& a = *tx->audio;
  // Without a ready link and valid video, samples and InfoFrame go off. Zeroing changeFlags makes
  // audioDiffers report this output again, which is what brings the audio back later.
  if (!(l.hpdState == 1 && l.videoValid && l.flag4)) {
    TxPacketEnable(tx, map::kAudioSampleFlags | map::kPacketFlag[map::kAudioIf], false);
    a.changeFlags = 0;
    return;
  }
  // 255 is treated as kind 0 for the format choice.
  const uint32_t kind = a.packetKind == 255 ? 0 : a.packetKind;
  KeepBit(d, 0x40, 0x01, 0x40, a.packetKind != 1);
  KeepField(d, 0x40, 0x00, 0xE0, uint8_t(kind));
  const map::AudioFormat f = map::AudioInputFormat(kind, a.channels, a.layout);
  KeepField(d, 0x40, 0x00, 0x06, f.iface);
  Write(d, 0x40, 0x02, f.lanes);
  Write(d, 0x40, 0xB0, f.modeB0);
  const uint8_t b3[2] = {f.countB3, f.layoutB4};
  WriteBytes(d, 0x40, 0xB3, 2, b3);
  WriteNumber(d, 0x40, 0xDA, 4, f.channelMap);
  KeepField(d, 0x40, 0x18, 0x0F, IecFrequencyCode(a.sampleRate));
  WriteNumber(d, 0x40, 0x05, 3, a.nValue & 0xFFFFF);
  Pulse(d, 0x42, 0x64, 0x01);
  // Samples are switched on last, once format, channel map, rate and N are in place.
  TxPacketEnable(tx, map::kAudioSampleFlags, true);
}

}  // namespace gsv2k11

void Gsv2k11_TxPropagate(AvPort* tx) {
  AvPort* src = tx->videoSource;
  if (!src || !src->video) return;
  AvVideoInfo& s = *src->video;
  AvVideoInfo& t = *tx->video;
  const uint16_t avi = map::kPacketFlag[map::kAvi], gcp = map::kPacketFlag[map::kGcp];
  // The XOR catches packets that vanished as well as those that appeared. Equal flags with new
  // contents do not show here, hence the signature check for logic inputs below.
  uint16_t changed = uint16_t(s.infoFlags ^ t.infoFlags);
  if (AvIsLogicInput(src) && (s.infoFlags & avi)) {
    t.colorSpace = s.colorSpace;
    t.colorimetry = s.colorimetry;
    t.outColorimetry = s.outColorimetry;
    // The VIC follows the daemon's output format: a rebuilt AVI that differs
    // from the one sent goes out on this pass.
    if (PacketSignature(LogicInputAvi(s)) != tx->txLink->packetChecksum[0]) changed |= avi;
  }
  static constexpr uint8_t kVideoPackets[] = {map::kAvi,    map::kSpd,   map::kHdr,   map::kExtMeta, map::kMpegSource,
                                              map::kVendor, map::kIsrc1, map::kIsrc2, map::kGamut};
  for (uint8_t kind : kVideoPackets)
    if (changed & map::kPacketFlag[kind]) PacketUpdate(src, kind, tx);
  if (changed & gcp) {
    t.avMute = s.avMute;
    t.colorDepth = s.colorDepth;
    // Only the control packet's bit is copied, so the other differences remain visible to their
    // own handling.
    t.infoFlags = uint16_t((t.infoFlags & ~gcp) | (s.infoFlags & gcp));
    TxSetColorDepth(tx, t.colorDepth);
    Gsv2k11_TxResendControl(tx);
  }
  // A DVI source carries no AVI to describe its colours, so they are fixed at colour space 0 and
  // colorimetry 128.
  if (AvIsReceiver(src) && !src->rxLink->hdmiMode) {
    t.colorSpace = 0;
    t.colorimetry = t.outColorimetry = 128;
  }
  // Comes last because it uses the colour space and colorimetry settled above.
  colourStage(tx);
}

void Gsv2k11_LogicAudioRx(AvPort* port) {
  AvAudioInfo& a = *port->audio;
  a.nValue = HdmiN(a.sampleRate);
  a.changeFlags = kAudioFlags;
  AvPort* leaf = nullptr;
  while (AvCoreNextAudioLeaf(port, leaf, &leaf) == 0) {
    if (!AvIsTransmitter(leaf)) continue;
    AvPort* tx = leaf;
    AvAudioInfo& t = *tx->audio;
    if (tx->txLink->passCount >= 1 && audioDiffers(a, t)) {
      // The copy comes before the sends because channel status and TxAudioConfig read tx->audio.
      // It also brings over the full changeFlags, marking the output as done unless TxAudioConfig
      // clears them. TxAudioConfig follows the InfoFrame so that a link that is not ready ends
      // with that packet off.
      t = a;
      TxSendPacket(tx, map::kAudioIf, OutputAudioIf(t.channels));
      TxSendPacket(tx, map::kChannelStatus, Packet{});
      TxAudioConfig(tx);
      fifoWatch(tx);
    }
    if (tx->disabled == 0) KeepBit(tx->device, 0x03, 0xE0, 0x04, true);
  }
}
