// The receiver's interrupts while it receives: video and audio events from
// the status bytes at 03:30 and 03:50, and the packet updates they start
// towards the transmitters below.
#include "av_hal.h"
#include "chipmap/gsv2k11_map.h"
#include "gsv2k11.h"
#include "gsv2k11_internal.h"
#include "gsv2k11_io.h"

using namespace gsv2k11;
namespace map = gsv2k11map;

namespace {

// Indexed by event number, so the order must follow map::RxEvent. If an event were added without a
// name, its entry would be a null pointer handed to the log.
const char* const kEventNames[map::kRxEventCount] = {
    "AvMute",     "HdmiModeChg", "DeRegenLck",  "NewTmds",    "BadTmdsClk",  "Vid3dDet",   "DeepClrChg", "PktErr",
    "AvIfValid",  "SpdValid",    "HdrValid",    "EmpValid",   "MsValid",     "VsValid",    "Isrc1Valid", "Isrc2Valid",
    "GamutValid", "GcValid",     "AudChanMode", "InternMute", "CsDataValid", "NChange",    "CtsThresh",  "AudFifoOv",
    "AudFifoUn",  "AudioPktErr", "AudModeChg",  "AudSampChg", "AudPrtyErr",  "AudIfValid", "AcpValid",
};

// This choice decides two things that must agree: which flag word PacketFlags uses for a kind, and
// whether forEachTx follows the audio or the video routing.
bool isAudioKind(uint8_t kind) { return kind == map::kAudioIf || kind == map::kAcp || kind == map::kChannelStatus; }

// A given onlyTx is served alone, without looking at the routing. Otherwise video kinds go to the
// downstream transmitters, and audio kinds to the audio leaves that are transmitters.
template <typename F>
void forEachTx(AvPort* source, uint8_t kind, AvPort* onlyTx, F f) {
  if (onlyTx) {
    f(onlyTx);
    return;
  }
  if (!isAudioKind(kind)) {
    ForEachDownstreamTx(source, f);
    return;
  }
  // The walk starts from null and hands the previous leaf back in to get the next; a non-zero
  // result ends it.
  AvPort* leaf = nullptr;
  while (AvCoreNextAudioLeaf(source, leaf, &leaf) == 0)
    if (AvIsTransmitter(leaf)) f(leaf);
}

// The status bytes, collected in two transfers and acknowledged at once.
struct Status {
  uint8_t a[map::kIrqCountA];
  uint8_t b[map::kIrqCountB];
  // There is no range check: the register must lie in one of the two windows that were read.
  uint8_t at(uint8_t reg) const { return reg >= map::kIrqFirstB ? b[reg - map::kIrqFirstB] : a[reg - map::kIrqFirstA]; }
};

Status collect(const AvDevice* d) {
  Status s{};
  ReadBytes(d, map::kIrqPage, map::kIrqFirstA, map::kIrqCountA, s.a);
  ReadBytes(d, map::kIrqPage, map::kIrqFirstB, map::kIrqCountB, s.b);
  // Write-one-to-clear: each status register that raised something gets
  // back its raised interrupt bits.
  uint8_t done[256] = {};
  // Several events can share a register, so their masks are merged first and each register is
  // written at most once. Masks 0x01 and 0x04 with 0x05 read give a single write of 0x05.
  for (const map::IrqBit& bit : map::kRxIrq) done[bit.reg] |= bit.mask;
  for (int reg = 0; reg < 256; ++reg) {
    if (!done[reg]) continue;
    // Only bits seen as raised are written back. An event that arrives after the read keeps its
    // bit and is found on the next pass.
    const uint8_t raised = s.at(uint8_t(reg)) & done[reg];
    if (raised) Write(d, map::kIrqPage, uint8_t(reg), raised);
  }
  return s;
}

void generalControl(AvPort* rx) {
  AvVideoInfo& v = *rx->video;
  const uint16_t gcp = map::kPacketFlag[map::kGcp];
  rx->rxLink->pendingFlags &= uint16_t(~gcp);
  // With the packet gone, the transmitters just lose their flag; mute and colour depth keep their
  // last values.
  if (!(v.infoFlags & gcp)) {
    ForEachDownstreamTx(rx, [&](AvPort* tx) { tx->video->infoFlags &= uint16_t(~gcp); });
    return;
  }
  const map::Area area = map::kRxArea[map::kGcp];
  // The map's area for this packet must fit into these 16 bytes.
  uint8_t bytes[16] = {};
  ReadBytes(rx->device, area.page, area.reg, area.size, bytes);
  const GeneralControl g = ParseGeneralControl(bytes, area.size);
  // A negative mute or a zero depth means the packet does not say, and the stored value stays in
  // force and is what gets passed on.
  if (g.avMute >= 0) v.avMute = uint8_t(g.avMute);
  if (g.depth) v.colorDepth = g.depth;
  ForEachDownstreamTx(rx, [&](AvPort* tx) {
    tx->video->avMute = v.avMute;
    tx->video->colorDepth = v.colorDepth;
    tx->video->infoFlags |= gcp;
    TxSetColorDepth(tx, v.colorDepth);
    Gsv2k11_TxResendControl(tx);
  });
}

void parse(AvPort* rx, uint8_t kind, Packet& p) {
  AvVideoInfo& v = *rx->video;
  switch (kind) {
    case map::kAvi:
      ParseAvi(p, v);
      // Kept so that RxInterrupts can compare it with the chip on each pass and notice an AVI that
      // changed without raising its event.
      rx->rxLink->aviChecksum = p.bytes[3];
      AvCoreLog("Port[%d][%d]: Get Vic = [%x]", rx->device->slot, rx->number, v.vic);
      break;
    case map::kAudioIf:
      ParseAudioIf(p, *rx->audio);
      break;
    case map::kVendor:
      switch (ParseVendor(p, v, v.tmdsClock)) {
        case VendorKind::DolbyVision:
          AvCoreLog("Port%d: DolbyVision Detected ", rx->number);
          break;
        case VendorKind::Hdr10Plus:
          AvCoreLog("Port%d: HDR10+ Detected ", rx->number);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void channelStatus(AvPort* rx) {
  const map::Area area = map::kRxArea[map::kChannelStatus];
  uint8_t cs[5] = {};
  ReadBytes(rx->device, area.page, area.reg, 5, cs);
  AvAudioInfo& a = *rx->audio;
  // A false result ends here without a log line. PacketUpdate copies the fields of rx->audio to
  // the transmitters either way.
  if (!ParseChannelStatus(cs, a)) return;
  const int slot = rx->device->slot, port = rx->number;
  if (const char* name = SampleRateName(a.sampleRate)) {
    if (a.sampleRate == 7)
      AvCoreLog("port[%d][%d]: HBR Detected", slot, port);
    else
      AvCoreLog("port[%d][%d]: %s Detected", slot, port, name);
  } else {
    AvCoreLog("port[%d][%d]: Audio From Stream Detected", slot, port);
  }
}

}  // namespace

namespace gsv2k11 {

// Returns null if the port has no info block of that sort, so callers that may meet any port type
// have to check.
uint16_t* PacketFlags(AvPort* port, uint8_t kind) {
  if (isAudioKind(kind)) return port->audio ? &port->audio->changeFlags : nullptr;
  return port->video ? &port->video->infoFlags : nullptr;
}

Packet RxReadPacket(AvPort* rx, uint8_t kind) {
  const map::Area area = map::kRxArea[kind];
  // The buffer starts at zero and the size is capped, so a short area leaves a zero tail and a
  // long one is cut at kPacketBytes.
  uint8_t bytes[kPacketBytes] = {};
  const uint8_t size = area.size < kPacketBytes ? area.size : uint8_t(kPacketBytes);
  ReadBytes(rx->device, area.page, area.reg, size, bytes);
  return PacketFromArea(bytes, size);
}

void PacketUpdate(AvPort* source, uint8_t kind, AvPort* onlyTx) {
  const uint16_t f = map::kPacketFlag[kind];
  // Pending is cleared whichever way the update ends, so an unsupported source does not bring it
  // back on every pass. Sources without a receiver link have nothing to clear.
  if (source->rxLink) source->rxLink->pendingFlags &= uint16_t(~f);
  const uint16_t* flags = PacketFlags(source, kind);
  // A clear flag means the packet is no longer valid at the source: it is stopped at the
  // transmitters and their own flag is cleared too.
  if (!flags || !(*flags & f)) {
    forEachTx(source, kind, onlyTx, [&](AvPort* tx) {
      TxStopPacket(tx, kind);
      if (uint16_t* tf = PacketFlags(tx, kind)) *tf &= uint16_t(~f);
    });
    return;
  }
  if (kind == map::kChannelStatus) {
    // Only a receiver has channel status to read from its chip; for other sources the stored audio
    // values are passed on as they are.
    if (AvIsReceiver(source)) channelStatus(source);
    const AvAudioInfo& a = *source->audio;
    forEachTx(source, kind, onlyTx, [&](AvPort* tx) {
      AvAudioInfo& t = *tx->audio;
      t.csMode = a.csMode, t.csCopy = a.csCopy, t.csEmphasis = a.csEmphasis, t.csCategory = a.csCategory;
      t.csSource = a.csSource, t.clockAccuracy = a.clockAccuracy, t.wordLength = a.wordLength;
      t.sampleRate = a.sampleRate;
      // The packet handed over is empty, so the fields have to be copied into the transmitter's
      // audio info before this call.
      TxSendPacket(tx, kind, Packet{});
      t.changeFlags |= f;
    });
    return;
  }
  Packet p{};
  if (AvIsLogicInput(source)) {
    if (kind != map::kAvi) return;  // a parallel input carries its AVI only
    p = LogicInputAvi(*source->video);
  } else if (AvIsReceiver(source)) {
    // The packet is read and parsed once, and the same bytes then go to every transmitter, so they
    // cannot differ from one another.
    p = RxReadPacket(source, kind);
    parse(source, kind, p);
  } else {
    return;
  }
  forEachTx(source, kind, onlyTx, [&](AvPort* tx) {
    TxSendPacket(tx, kind, p);
    if (uint16_t* tf = PacketFlags(tx, kind)) *tf |= f;
    // Only the AVI leaves a signature in the transmitter link.
    if (kind == map::kAvi) tx->txLink->packetChecksum[0] = PacketSignature(p);
  });
}

}  // namespace gsv2k11

void Gsv2k11_RxInterrupts(AvPort* rx) {
  AvRxLink& l = *rx->rxLink;
  if (!l.inputActive) return;
  const AvDevice* d = rx->device;
  AvVideoInfo& v = *rx->video;
  AvAudioInfo& a = *rx->audio;
  // Collecting also acknowledges, so each event is seen in this one call and must be acted on from
  // ev, not by reading the status again.
  const Status s = collect(d);
  bool ev[map::kRxEventCount];
  for (int e = 0; e < map::kRxEventCount; ++e) ev[e] = s.at(map::kRxIrq[e].reg) & map::kRxIrq[e].mask;

  const uint8_t avMute = (s.at(0x36) >> 5) & 1, hdmiMode = (s.at(0x35) >> 5) & 1;
  // The live state is compared with the stored one as well, so a change whose interrupt was missed
  // still counts as an event.
  if (avMute != v.avMute) ev[map::AvMute] = true;
  if (hdmiMode != l.hdmiMode) ev[map::HdmiModeChg] = true;
  const map::Area avi = map::kRxArea[map::kAvi];
  if ((v.infoFlags & map::kPacketFlag[map::kAvi]) && Read(d, avi.page, uint8_t(avi.reg + 3)) != l.aviChecksum)
    ev[map::AvIfValid] = true;

  for (int e = map::AvMute; e <= map::GcValid; ++e)
    if (ev[e]) AvCoreLog("Port%d: Intpt->%s", rx->number, kEventNames[e]);

  if (ev[map::AvMute]) {
    v.avMute = avMute;
    AvCoreLog("from Intpt.AvMute-->%d", v.avMute);
    ForEachDownstreamTx(rx, [&](AvPort* tx) {
      tx->video->avMute = v.avMute;
      tx->video->infoFlags |= map::kPacketFlag[map::kGcp];
      Gsv2k11_TxResendControl(tx);
    });
  }
  if (ev[map::HdmiModeChg]) {
    l.hdmiMode = hdmiMode;
    ForEachDownstreamTx(rx, [&](AvPort* tx) {
      // Below pass 6 the transmitter is still being brought up and simply takes the new mode. From
      // pass 6 on its mode is left alone and hpdState is set instead.
      if (tx->txLink->passCount < 6)
        tx->txLink->hdmiMode = l.hdmiMode;
      else
        tx->txLink->hpdState = 2;
    });
  }
  // With the clock or lock in doubt, no packet is forwarded. The pending flags stay set, so those
  // updates run on a later pass.
  if (ev[map::DeRegenLck] || ev[map::NewTmds] || ev[map::BadTmdsClk]) return;
  if (ev[map::Vid3dDet]) Gsv2k11_RxReadTiming(rx);
  if (ev[map::DeepClrChg]) {
    Gsv2k11_RxReadColorDepth(rx);
    ForEachDownstreamTx(rx, [&](AvPort* tx) {
      tx->video->colorDepth = v.colorDepth;
      TxSetColorDepth(tx, v.colorDepth);
    });
  }
  // A packet is forwarded when its event fired or when the status poll left it pending. General
  // control is kept out of the table because it also carries mute and colour depth and has its own
  // handler.
  const struct {
    map::RxEvent event;
    uint8_t kind;
  } kVideoPackets[] = {
      {map::AvIfValid, map::kAvi},    {map::SpdValid, map::kSpd},       {map::HdrValid, map::kHdr},
      {map::EmpValid, map::kExtMeta}, {map::MsValid, map::kMpegSource}, {map::VsValid, map::kVendor},
      {map::Isrc1Valid, map::kIsrc1}, {map::Isrc2Valid, map::kIsrc2},   {map::GamutValid, map::kGamut},
  };
  for (const auto& vp : kVideoPackets)
    if (ev[vp.event] || (l.pendingFlags & map::kPacketFlag[vp.kind])) PacketUpdate(rx, vp.kind);
  if (ev[map::GcValid] || (l.pendingFlags & map::kPacketFlag[map::kGcp])) generalControl(rx);

  if (!l.audioPresent) return;
  const uint8_t layout = (Read(d, 0x20, 0x00) >> 1) & 1;
  // A layout that differs from the stored one counts as a channel mode event even if the chip
  // raised none, but not while muted.
  if (layout != a.layout && !a.mute) ev[map::AudChanMode] = true;
  if (ev[map::AudChanMode]) {
    a.layout = layout;
    // A new layout makes the audio info frame, N and the channel status due again in this same
    // call.
    ev[map::AudIfValid] = ev[map::CtsThresh] = ev[map::CsDataValid] = true;
  }
  // This has to follow the block above, which may just have raised the event. Channel status left
  // pending is still handled further down.
  if (!l.locked || a.mute) ev[map::CsDataValid] = false;
  for (int e = map::AudChanMode; e < map::kRxEventCount; ++e)
    if (ev[e]) AvCoreLog("Port%d: Intpt->%s", rx->number, kEventNames[e]);

  if (ev[map::AudModeChg]) RxReadAudioType(rx);
  // N is read before the loop below so that the transmitters get the fresh value.
  if (ev[map::NChange] || ev[map::CtsThresh] || ev[map::AudSampChg]) RxReadN(rx);
  if (ev[map::NChange] || ev[map::AudSampChg]) {
    AvPort* leaf = nullptr;
    while (AvCoreNextAudioLeaf(rx, leaf, &leaf) == 0) {
      if (!AvIsTransmitter(leaf)) continue;
      leaf->audio->nValue = a.nValue;
      // Only a change of N is written to the transmitter chip; a sample rate change alone just
      // updates the stored value.
      if (ev[map::NChange]) {
        WriteNumber(leaf->device, 0x40, 0x05, 3, a.nValue & 0xFFFFF);
        Pulse(leaf->device, 0x42, 0x64, 0x01);
      }
    }
  }
  if (ev[map::InternMute]) RxReadAudioMute(rx);
  if (ev[map::AcpValid] || (l.pendingFlags & map::kPacketFlag[map::kAcp])) PacketUpdate(rx, map::kAcp);
  if (ev[map::CsDataValid] || (l.pendingFlags & map::kPacketFlag[map::kChannelStatus]))
    PacketUpdate(rx, map::kChannelStatus);
  if (ev[map::AudIfValid] || (l.pendingFlags & map::kPacketFlag[map::kAudioIf])) PacketUpdate(rx, map::kAudioIf);

  // Runs after RxReadAudioType, so the code matches the type found in this call.
  if (ev[map::CsDataValid]) WriteField(d, 0x22, 0x01, 0x1E, map::RxAudioTypeCode(a.audioType));
  if (ev[map::AudModeChg]) Pulse(d, 0x22, 0x3F, 0x20);
  // Setting these bits makes the next examineAudio clear them, pulse 22:5A and report no audio for
  // one pass.
  if (ev[map::AudChanMode] || ev[map::NChange] || ev[map::AudFifoOv] || ev[map::AudFifoUn])
    WriteField(d, 0x20, 0x7A, 0x03, 3);
}
