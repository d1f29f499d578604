// The receiver of an input chip: hot-plug, the per-pass status poll (+5V,
// clock, locks, equaliser, audio, packet validity), timing measurement and
// HDCP status.
#include <cstdlib>

#include "av_hal.h"
#include "chipmap/gsv2k11_map.h"
#include "gsv2k11.h"
#include "gsv2k11_internal.h"
#include "gsv2k11_io.h"

using namespace gsv2k11;
namespace map = gsv2k11map;

namespace {

// Zero is the one enabled value; -1 or other non-zero values count as disabled here.
bool enabled(const AvPort* p) { return p->disabled == 0; }

// ---- adaptive equaliser ----

void eqRestart(AvPort* rx) {
  // Stage 0 makes the next eqStep program the equaliser again, and clearing eqSettled keeps the
  // port out of lock until the stages have run through. eqRequest is left alone, so a pending
  // enhanced request still picks the settings.
  rx->rxLink->eqStage = 0;
  rx->rxLink->eqSettled = 0;
}

// mode, s0, s1 and s2 go in this order into four consecutive registers from 27:0C; speed goes on
// its own to 27:61.
struct EqSettings {
  uint8_t mode, s0, s1, s2, speed;
};

// A fresh start by the received clock band.
EqSettings freshSettings(uint16_t clock) {
  // The bands are tested from the top, so the first match wins. 594 MHz gets s2 129 and 300 MHz
  // gets s2 1, both with s0 129; 148 MHz gets s0 7 and speed 3; 27 MHz falls through to mode 0 and
  // speed 1.
  if (clock > 249) return {3, 129, 1, uint8_t(clock > 469 ? 129 : 1), 15};
  if (clock >= 170) return {3, 7, 1, 1, 15};
  if (clock >= 60) return {3, 7, 1, 1, 3};
  return {0, 7, 1, 1, 1};
}

void eqProgram(AvPort* rx) {
  const AvDevice* d = rx->device;
  AvRxLink& l = *rx->rxLink;
  // Any non-zero request selects the enhanced settings, zero the fresh start by clock band. The
  // request is used up at the end, so a later lane check has to ask again.
  const bool enhanced = l.eqRequest != 0;
  EqSettings s;
  if (enhanced) {
    // Request 7 differs from the others in s0 alone, which becomes 7 instead of 129.
    s = {129, uint8_t(l.eqRequest == 7 ? 7 : 129), 129, 129, 1};
    uint8_t now[4];
    ReadBytes(d, 0x27, 0x0C, 4, now);
    // When the chip already holds exactly these enhanced values, the retry also changes 20:D9: F0
    // becomes A0 and anything else becomes F0, so repeated retries alternate between the two.
    if (enabled(rx) && now[0] == s.mode && now[1] == s.s0 && now[2] == s.s1 && now[3] == s.s2) {
      const uint8_t scdc = Read(d, 0x20, 0xD9) == 0xF0 ? 0xA0 : 0xF0;
      Write(d, 0x20, 0xD9, scdc);
      AvCoreLog("Port Rx %d: Manual SCDC = %x", rx->number, scdc);
    }
  } else {
    s = freshSettings(rx->video->rxClock);
    if (enabled(rx)) Write(d, 0x20, 0xD9, 0);
  }
  // Keep the order of these writes: the settings go in after 27:3F has been given 50 and before it
  // gets 51.
  Write(d, 0x27, 0x3F, 34);
  Write(d, 0x27, 0x03, 3);
  Write(d, 0x27, 0x3F, 50);
  const uint8_t bytes[4] = {s.mode, s.s0, s.s1, s.s2};
  WriteBytes(d, 0x27, 0x0C, 4, bytes);
  Write(d, 0x27, 0x61, s.speed);
  if (enhanced)
    AvCoreLog("Port Rx %d: Restart Adaptive EQ in Enhanced Mode", rx->number);
  else
    AvCoreLog("Port Rx %d: Reset Adaptive EQ in Fast Mode", rx->number);
  Write(d, 0x27, 0x3F, 51);
  l.eqRequest = 0;
  // Stage 1 makes the next unlocked pass check the lanes against the new settings.
  l.eqStage = 1;
}

struct Lane {
  uint16_t eye;
  uint8_t width;
};

// Stage 1: each lane must have adapted with an open enough eye. A lane that
// has not asks for an enhanced restart; false ends the checks.
bool eqCheckLanes(AvPort* rx, Lane lanes[3]) {
  const AvDevice* d = rx->device;
  AvRxLink& l = *rx->rxLink;
  // Lanes 0 to 2 sit on pages 27 to 29. The first lane that fails ends the loop, so the entries
  // behind it keep the caller's zeros; they are logged only when all three passed.
  for (int i = 0; i < 3; ++i) {
    const uint8_t page = uint8_t(0x27 + i);
    // Any value but 16 counts as not adapted. The request set here makes eqStep reprogram the
    // equaliser within the same call.
    if (Read(d, page, 0x20) != 16) {
      if (!(Read(d, 0x00, 0xB6) & 1)) WriteBit(d, 0x00, 0xB6, 0x01, true);
      l.eqRequest = 1;
      if (l.eqStage == 0 && rx->rxHdcp->hdcp22Running) Pulse(d, 0x21, 0x15, 0x01);
      return false;
    }
    lanes[i].eye = uint16_t(ReadNumber(d, page, 0x92, 2, 0xFF));
    lanes[i].width = Read(d, page, 0x96);
    const uint8_t r3a = Read(d, page, 0x3A), r0e = Read(d, page, 0x0E);
    if (r3a == 1) {
      // This failure sets no request, so eqStep stays in stage 1 and reads the lanes again on the
      // next unlocked pass. With the bit now cleared, the same readings then lead to a restart
      // instead.
      if (r0e == 129 && (Read(d, 0x00, 0xB6) & 1)) {
        WriteBit(d, 0x00, 0xB6, 0x01, false);
        return false;
      }
      l.eqRequest = 1;
      return false;
    }
    // With 1 in register 0E a lane needs an eye of at least 3001 and a width of at least 13;
    // otherwise 1201 and 9 are enough. An eye of 2000 with width 10 therefore fails here with
    // request 7 but passes the other branch.
    if (r0e == 1) {
      if (lanes[i].eye < 3001 || lanes[i].width <= 12) {
        l.eqRequest = 7;
        return false;
      }
    } else if (lanes[i].eye < 1201 || lanes[i].width <= 8) {
      l.eqRequest = 1;
      return false;
    }
  }
  return true;
}

// One step per unlocked pass.
void eqStep(AvPort* rx) {
  // The stages run 0 (program), 1 (check lanes), 2 (wait), 3 (settled). After a restart the first
  // call programs, the second checks and the third settles, so the poll can report lock on the
  // fourth pass at the earliest.
  AvRxLink& l = *rx->rxLink;
  if (l.eqSettled) return;
  const AvDevice* d = rx->device;
  if (l.eqStage >= 1) {
    Lane lanes[3] = {};
    bool pass = true;
    if (l.eqStage == 1) {
      pass = eqCheckLanes(rx, lanes);
      // Going back to stage 0 lets the last line of this function reprogram at once. A failure
      // without a request leaves stage 1 in place.
      if (!pass && l.eqRequest) l.eqStage = 0;
    }
    if (pass) {
      if (l.eqStage == 1) {
        for (int i = 0; i < 3; ++i) {
          // The score is the eye in percent of 6000, capped at 100: the passing minimum of 3001
          // shows as 50 and that of 1201 as 20.
          AvCoreLog("Lane %d eye score  = %d", i, lanes[i].eye < 6001 ? lanes[i].eye / 60 : 100);
          AvCoreLog("Lane %d eye width  = %d", i, lanes[i].width);
        }
        WriteBit(d, 0x20, 0x22, 0x04, true);
        Pulse(d, 0x22, 0x48, 0x80);
      }
      ++l.eqStage;
      if (l.eqStage <= 2) {
        AvCoreLog("Port Rx %d: EQ Timer = %d", rx->number, l.eqStage);
      } else {
        // Field values are given relative to the lowest bit of the mask: 0x11 moved up by two is
        // 0x44, so both masked bits are written as one.
        WriteField(d, 0x03, 0x38, 0x44, 0x11);
        l.eqSettled = 1;
      }
    }
  }
  if (l.eqStage == 0) eqProgram(rx);
}

// ---- audio ----

// From 22:19 as read.
void readAudioType(AvPort* rx, uint8_t r) {
  // The bits are tested from the lowest up and the first one set wins, so 0x24 gives type 1 with
  // packet kind 0. With none set the kind is 255, which makes the status poll clear the audio
  // change flags.
  AvAudioInfo& a = *rx->audio;
  if (r & 0x04)
    a.audioType = 1, a.packetKind = 0;
  else if (r & 0x08)
    a.audioType = 7, a.packetKind = 2;
  else if (r & 0x10)
    a.audioType = 9, a.packetKind = 4;
  else if (r & 0x20)
    a.audioType = 1, a.packetKind = 3;
  else
    a.audioType = 12, a.packetKind = 255;
  KeepBit(rx->device, 0x22, 0x64, 0x40, a.packetKind != 3);
}

// packet: 22:17-22:19 as read this pass.
void examineAudio(AvPort* rx, uint8_t status2000, const uint8_t packet[3]) {
  const AvDevice* d = rx->device;
  AvRxLink& l = *rx->rxLink;
  AvAudioInfo& a = *rx->audio;
  // RxInterrupts sets these two bits after layout, N and FIFO events. Finding bit 0 set, this pass
  // clears both, pulses 22:5A and reports no audio, so the audio half of RxInterrupts is skipped
  // until a later pass finds audio again.
  if (Read(d, 0x20, 0x7A) & 0x01) {
    WriteField(d, 0x20, 0x7A, 0x03, 0);
    Pulse(d, 0x22, 0x5A, 0x04);
    l.audioPresent = 0;
    return;
  }
  l.audioPresent = Read(d, 0x22, 0x04) & 0x01;
  if (!l.audioPresent) return;
  RxReadAudioMute(rx);
  if (packet[0] & 0x1E) Pulse(d, 0x22, 0x5A, 0x04);
  readAudioType(rx, packet[2]);
  const uint32_t kind = a.packetKind;
  KeepBit(d, 0x22, 0x62, 0x80, !(kind == 2 || kind == 4));
  const bool layout = (status2000 >> 1) & 1;
  // Both the layout bit of 20:00 and bit 7 of 22:19 are needed for multichannel; if either is
  // missing the stream is treated as two channels.
  if (layout && (packet[2] & 0x80)) {
    // The three-bit field holds the channel count less one: 5 means 6 channels, 7 means 8.
    a.channels = uint8_t((Read(d, 0x24, 0x1D) & 7) + 1);
    uint8_t v;
    if (kind == 3 || kind == 4)
      v = 3;
    else if (kind == 2)
      v = 2;
    else
      v = uint8_t(((Read(d, 0x22, 0x65) & 0x3F) - 1) >> 1);
    // For the other packet kinds the field is derived from the low six bits of 22:65, rounded
    // down: 2 gives 0, 6 gives 2 and 8 gives 3, which is the largest value the two-bit field can
    // hold.
    KeepField(d, 0x22, 0x87, 0x18, v);
  } else {
    a.channels = 2;
    KeepField(d, 0x22, 0x87, 0x18, kind == 2 || kind == 4 ? 1 : 0);
  }
}

// Packet validity into the info-frame and audio flags; a flag that changed
// is also left pending, so its packet update runs.
void packetValidity(AvPort* rx, const uint8_t valid[3]) {
  for (uint8_t kind = 0; kind < map::kPacketKinds; ++kind) {
    const uint16_t flag = map::kPacketFlag[kind];
    const map::IrqBit bit = map::kRxValid[kind];
    // Kinds without a flag or without a validity bit in the map cannot be tracked here and are
    // passed over.
    if (!flag || !bit.mask) continue;
    // PacketFlags returns null for a port without the matching info block. The status poll has
    // already used both the video and the audio block of this port, so the pointer can be
    // dereferenced.
    uint16_t& flags = *PacketFlags(rx, kind);
    const bool on = valid[bit.reg - 0x17] & bit.mask;
    if (on == bool(flags & flag)) continue;
    flags = on ? uint16_t(flags | flag) : uint16_t(flags & ~flag);
    // A packet that vanished is marked as well as one that appeared: PacketUpdate looks at the
    // flag and either sends the packet on or stops it at the transmitters.
    rx->rxLink->pendingFlags |= flag;
  }
}

}  // namespace

namespace gsv2k11 {

void LaneWatchdog(const AvDevice* d, uint8_t page, uint8_t a, uint8_t b, uint8_t resetPage, uint8_t resetReg,
                  uint8_t resetMask) {
  // The bytes are widened to int so that the difference may go negative. Readings of 40 and 50 are
  // tolerated, 40 and 51 pulse the reset.
  const int x = Read(d, page, a), y = Read(d, page, b);
  if (abs(x - y) > 10) Pulse(d, resetPage, resetReg, resetMask);
}

void RxReadAudioMute(AvPort* rx) {
  const AvDevice* d = rx->device;
  // Mute comes from the live bit in 03:37 or, when that is clear, from the status bit in 03:59,
  // which is then answered through its bit 2. The chip is written and the log line printed only
  // when the result differs from the stored mute.
  uint8_t mute = (Read(d, 0x03, 0x37) >> 1) & 1;
  if (!mute && (Read(d, 0x03, 0x59) & 0x02)) {
    mute = 1;
    WriteBit(d, 0x03, 0x59, 0x04, true);
  }
  if (mute != rx->audio->mute) {
    rx->audio->mute = mute;
    WriteBit(d, 0x22, 0x3F, 0x10, mute);
    AvCoreLog("Port%d: Audio Mute %d", rx->number, mute);
  }
}

void RxReadN(AvPort* rx) {
  // Without 03:34 bit 5 the stored N stays as it was, and callers go on with the older value. The
  // top byte is masked to four bits, which makes N a 20-bit number.
  if (Read(rx->device, 0x03, 0x34) & 0x20) rx->audio->nValue = ReadNumber(rx->device, 0x20, 0x09, 3, 0x0F);
}

void RxReadAudioType(AvPort* rx) { readAudioType(rx, Read(rx->device, 0x22, 0x19)); }

}  // namespace gsv2k11

void Gsv2k11_RxStatusPoll(AvPort* rx) {
  const AvDevice* d = rx->device;
  AvRxLink& l = *rx->rxLink;
  AvVideoInfo& v = *rx->video;
  AvAudioInfo& a = *rx->audio;

  // The order of the steps matters: the clock is judged before the locks, the locks before the
  // equaliser step, and audio and packet validity are looked at only once this same pass counts as
  // locked.
  l.plus5v = (Read(d, 0x03, 0x10) >> 1) & 1;
  if (!l.plus5v) {
    // The counter stops at 16. It advances without +5V, and with +5V only while hot-plug is held
    // low.
    if (l.hold < 16) ++l.hold;
    l.locked = 0;
    v.infoFlags = 0;
    a.changeFlags = 0;
  } else if (l.hpdState == kHpdLow && l.hold < 16) {
    ++l.hold;
    AvCoreLog("Port Rx %d: Lock Delay = %d", rx->number, l.hold);
  }
  if (!enabled(rx) || l.hpdState != kHpdHigh) {
    // Unless the port is enabled and hot-plug is high, what was learned about the signal is
    // dropped. An hpdState of kHpdToggle also lands here.
    l.inputActive = l.locked = l.encrypted = l.audioPresent = 0;
    l.clock = l.deLock = l.vLock = l.eqSettled = l.hdmiMode = 0;
    v.colorimetry = v.outColorimetry = 128;
    return;
  }

  // Received clock in MHz.
  const uint32_t raw = ReadNumber(d, 0x02, 0x39, 2, 0x0F);
  // The divisor runs from 5 to 640. With a raw value of 1485 and an exponent of 1 it is 10, giving
  // 148 MHz.
  const uint32_t divisor = 5u << (Read(d, 0x02, 0x2F) & 7);
  const uint16_t clock = uint16_t(divisor ? raw / divisor : 0);
  // A move from 148 to 154 MHz counts as a new signal, one to 153 does not. The three lock bits
  // are read afresh just below; what lasts is the cleared eqSettled, which sends this pass into
  // the unlocked branch.
  if (abs(int(clock) - int(v.rxClock)) > 5 || clock <= 10) {
    l.clock = l.deLock = l.vLock = l.eqSettled = 0;
    v.tmdsClock = 0;
  }
  v.rxClock = clock;

  const uint8_t s = Read(d, 0x20, 0x00);
  l.clock = (s >> 7) & 1;
  l.deLock = (s >> 3) & 1;
  l.vLock = (s >> 4) & 1;
  if (!l.clock) LaneWatchdog(d, 0x02, 0x33, 0x36, 0x05, 0x62, 0x40);
  // The unlock bit overrides the clock bit just read. With clock at zero no equaliser step runs in
  // this pass; the restart is programmed once a later pass sees the clock.
  if (Read(d, 0x03, 0x11) & 0x01) {
    WriteBit(d, 0x03, 0x11, 0x04, true);
    l.clock = l.eqSettled = l.audioPresent = 0;
    AvCoreLog("Port %d: TMDS PLL Unlock ST triggers EQ ReRun", rx->number);
    eqRestart(rx);
  }
  uint8_t packet[3];  // 22:17-22:19: vertical lock, audio and packet status
  ReadBytes(d, 0x22, 0x17, 3, packet);
  const uint8_t s38 = Read(d, 0x03, 0x38);
  if ((!l.vLock && l.deLock) || ((s38 & 0x10) && !(s38 & 0x01))) {
    uint8_t check[3];
    // If 20:00 shows no vertical lock, it is still accepted on 22:17 bit 7, or on the exact bytes
    // 26, 0, 0 at 24:2B.
    if (packet[0] & 0x80) {
      l.vLock = 1;
    } else if (packet[1] & 0x01) {
      ReadBytes(d, 0x24, 0x2B, 3, check);
      if (check[0] == 26 && check[1] == 0 && check[2] == 0) l.vLock = 1;
    }
  }
  // Either of these bits overrules the vertical lock accepted above, so this check has to come
  // after it.
  if (s38 & 0x11) {
    l.deLock = l.vLock = 0;
    WriteField(d, 0x03, 0x38, 0x44, 0x11);
  }
  if (!l.clock || !l.deLock || !l.vLock) l.locked = 0;

  l.hdmiMode = (s >> 5) & 1;
  const uint8_t r03 = Read(d, 0x20, 0x03);
  v.pixelRepetition = r03 & 0x0F;
  const uint8_t deep = (r03 >> 4) & 3;

  if (l.clock) {
    // Takes the deep colour overhead out of the received clock: 185 MHz at code 1 and 222 MHz at
    // code 2 both give 148. The frame rate in Gsv2k11_RxReadTiming is computed from this value.
    v.tmdsClock = deep == 1 ? uint16_t(clock * 4 / 5) : deep == 2 ? uint16_t(clock * 2 / 3) : clock;
    if (l.deLock && l.vLock && l.eqSettled) {
      // On the change to locked the flags are emptied, so packetValidity below sees each valid
      // packet as new and leaves it pending for the transmitters.
      if (!l.locked) {
        v.infoFlags = 0;
        v.vic = 0;
        a.changeFlags = 0;
        Pulse(d, 0x22, 0x5A, 0x04);
      }
      l.locked = 1;
    } else {
      l.locked = 0;
      eqStep(rx);
    }
  } else {
    l.locked = 0;
  }

  if (l.locked && (packet[1] & 0x80)) examineAudio(rx, s, packet);

  // Without HDMI mode there are no info frames to take colour information from, so fixed values
  // are set and packetValidity is skipped.
  if (!l.hdmiMode && l.locked) {
    v.colorSpace = 0;
    v.colorimetry = 128;
  }
  if (l.hdmiMode && l.locked) packetValidity(rx, packet);
  // This must follow packetValidity, which may have set audio flags a moment ago.
  if (!l.audioPresent || a.packetKind == 255) a.changeFlags = 0;
}

void Gsv2k11_RxPortReset(AvPort* rx) {
  Gsv2k11_RxHpdLow(rx);
  eqRestart(rx);
}

void Gsv2k11_RxHpdLow(AvPort* rx) {
  const AvDevice* d = rx->device;
  // The first steps run on each call; the rest only if bit 0 is still set. Bit 1 is kept: 3
  // becomes 2, while 2 is already low and returns early.
  const uint8_t v = ReadField(d, 0x00, 0xBB, 0x03);
  WriteBit(d, 0x26, 0x74, 0x01, false);
  if (enabled(rx)) {
    Pulse(d, 0x20, 0xBE, 0x10);
    if (rx->rxHdcp->capMode == 0) WriteBit(d, 0x00, 0xBE, 0x01, false);
  }
  const uint8_t n = v & 2;
  if (n == v) return;
  // Going low writes 00:B2, 05:70 and then 00:BB; Gsv2k11_RxHpdHigh goes through the three in the
  // opposite order.
  WriteField(d, 0x00, 0xB2, 0x03, n);
  WriteBit(d, 0x05, 0x70, 0x02, false);
  WriteField(d, 0x00, 0xBB, 0x03, n);
  WriteField(d, 0x00, 0xB5, 0x03, 0);
  WriteField(d, 0x00, 0xB6, 0x03, 0);
  AvCoreLog("Port %d: Disable Rx Hpa %d...", rx->number, n);
}

void Gsv2k11_RxHpdHigh(AvPort* rx) {
  const AvDevice* d = rx->device;
  const uint8_t v = ReadField(d, 0x00, 0xBB, 0x03);
  WriteBit(d, 0x26, 0x74, 0x01, true);
  if (enabled(rx) && rx->rxHdcp->capMode != 0) WriteBit(d, 0x00, 0xBE, 0x01, true);
  // Sets bit 0 and keeps bit 1, so 2 becomes 3; a port that is already high returns before the
  // remaining writes.
  const uint8_t n = v | 1;
  if (n == v) return;
  WriteField(d, 0x00, 0xBB, 0x03, n);
  WriteBit(d, 0x05, 0x70, 0x02, true);
  WriteField(d, 0x00, 0xB2, 0x03, n);
  WriteField(d, 0x00, 0xB5, 0x03, 3);
  // Bit 0 of 00:B6 is also the bit that eqCheckLanes tests and changes.
  WriteField(d, 0x00, 0xB6, 0x03, 3);
  AvCoreLog("Port %d: Enable Rx Hpa %d...", rx->number, n);
}

void Gsv2k11_RxEnablePort(AvPort* rx) {
  // The port must count as enabled before the call below, since Gsv2k11_RxHpdLow skips some of its
  // writes for a disabled one. Hot-plug is left low; raising it takes a separate call to
  // Gsv2k11_RxHpdHigh.
  rx->disabled = 0;
  WriteField(rx->device, 0x00, 0x01, 0x70, 0);
  Gsv2k11_RxHpdLow(rx);
}

void Gsv2k11_RxReadTiming(AvPort* rx) {
  const AvDevice* d = rx->device;
  AvVideoInfo& v = *rx->video;
  uint8_t t[0x30];
  ReadBytes(d, 0x20, 0x0C, sizeof t, t);  // 20:0C-20:3B in one transfer
  // Joins a masked high byte with the low byte behind it: 0x08 and 0x98 give 2200. The highest
  // register used, 3A, takes the last two bytes of the buffer.
  auto field = [&](uint8_t reg, uint8_t mask) { return uint16_t((t[reg - 0x0C] & mask) << 8 | t[reg - 0x0B]); };
  v.interlace = (t[0] >> 5) & 1;
  v.hSync = field(0x2A, 0x1F);
  v.hBack = field(0x2C, 0x1F);
  // The sync, back porch and total are counted in half lines, so a raw vertical total of 2250
  // means 1125 lines.
  v.vSync = uint16_t(field(0x36, 0x3F) / 2);
  v.vBack = uint16_t(field(0x3A, 0x3F) / 2);
  v.hTotal = field(0x26, 0x3F);
  // The active height is counted per field, so 540 becomes 1080 when interlaced. The interlace
  // flag must therefore be set first.
  v.vActive = uint16_t(field(0x0E, 0x1F) * (v.interlace ? 2 : 1));
  v.vTotal = uint16_t(field(0x2E, 0x3F) / 2);
  v.hActive = field(0x0C, 0x1F);
  v.hPolarity = (t[0] >> 7) & 1;
  v.vPolarity = (t[0] >> 6) & 1;
  v.is3d = Read(d, 0x22, 0x81) & 1;
  const uint32_t pixels = uint32_t(v.hTotal) * v.vTotal;
  // The division rounds down and the clock is in whole MHz, hence the added one: 148 MHz over 2200
  // x 1125 gives 59, stored as 60. A total of zero, as without a signal, gives 1 instead of a
  // division by zero.
  v.frameRate = pixels ? uint16_t(uint32_t(uint64_t(v.tmdsClock) * 1000000u / pixels) + 1) : 1;
}

void Gsv2k11_RxReadColorDepth(AvPort* rx) {
  switch (ReadField(rx->device, 0x20, 0x03, 0x30)) {
    case 0:
      rx->video->colorDepth = 24;
      break;
    case 1:
      rx->video->colorDepth = 30;
      break;
    case 2:
      rx->video->colorDepth = 36;
      break;
    default:
      // Zero stands for an unknown depth; TxSetColorDepth treats it like 24 bits.
      rx->video->colorDepth = 0;
      break;
  }
}

int Gsv2k11_RxHdcpStatus(AvPort* rx) {
  const AvDevice* d = rx->device;
  AvRxLink& l = *rx->rxLink;
  AvRxHdcp& h = *rx->rxHdcp;
  uint8_t r[2];
  ReadBytes(d, 0x03, 0x39, 2, r);
  // These two bytes are read once and used throughout, so the log, the stored state and the return
  // value agree. The caller gets 1 when the change bit was set.
  const bool change = r[0] & 0x10, encrypted = r[0] & 0x20, hdcp22 = r[1] & 0x02;
  if (change && encrypted) {
    if (hdcp22)
      AvCoreLog("Port Rx %d: Rx is encrypted with HDCP 2.2", rx->number);
    else
      AvCoreLog("Port Rx %d: Rx is encrypted with HDCP 1.4", rx->number);
  }

  // Advertised capability: 00:BD bits 6-7 HDCP 1.4, bits 2-3 HDCP 2.2, the
  // low bit of each pair enabling it.
  bool want14 = false, want22 = false;
  switch (h.capMode) {
    // Mode 2 offers HDCP 1.4 only with something connected downstream, mode 3 regardless of that,
    // and mode 4 offers both versions. Other modes offer neither.
    case 2:
      want14 = h.downstreamCount > 0;
      break;
    case 3:
      want14 = true;
      break;
    case 4:
      want14 = want22 = true;
      break;
    default:
      break;
  }
  const uint8_t bd = Read(d, 0x00, 0xBD);
  // The upper bit of each pair is kept as read and only the enabling bits are chosen: 0x88 in mode
  // 4 becomes 0xCC, in mode 3 0xC8.
  const uint8_t wanted = uint8_t((bd & 0x88) | (want14 ? 0x40 : 0) | (want22 ? 0x04 : 0));
  if ((bd & 0xCC) != (wanted & 0xCC)) {
    // A changed offer asks for a hot-plug toggle. Until hpdState is back at kHpdHigh, the status
    // poll treats the port as having no input.
    l.hpdState = kHpdToggle;
    Write(d, 0x00, 0xBD, uint8_t((bd & ~0xCC) | wanted));
  }
  if (change) WriteBit(d, 0x03, 0x39, 0x40, true);
  l.encrypted = encrypted;

  // Only a start or stop gets in here, so hdcp22Flag is sampled once at each start and keeps its
  // value after the stop.
  if (hdcp22 != bool(h.hdcp22Running)) {
    h.hdcp22Running = hdcp22;
    if (hdcp22) {
      AvCoreLog("Port Rx %d: Rx is Running HDCP 2.2", rx->number);
      h.hdcp22Flag = ReadNumber(d, 0x21, 0x4E, 2, 0xFF) ? 1 : 0;
    } else {
      AvCoreLog("Port Rx %d: Rx is Stopping HDCP 2.2", rx->number);
    }
  }
  KeepBit(d, 0x21, 0x07, 0x01, !l.locked);
  return change ? 1 : 0;
}

void Gsv2k11_RxSetBcaps(AvPort* rx) {
  if (!enabled(rx)) return;
  const AvDevice* d = rx->device;
  Write(d, 0x26, 0x40, 0x80);
  const uint8_t status[2] = {0, 0};
  WriteBytes(d, 0x26, 0x41, 2, status);
  if (rx->rxHdcp->downstreamCount == 0)
    AvCoreLog("Port %d: Set BCaps/Status REC mode", rx->number);
  else
    AvCoreLog("Port %d: Set BCaps/Status REP mode", rx->number);
}

void Gsv2k11_RxEnablePacketCapture(AvPort* rx) {
  // Only -1 blocks this, unlike enabled(), which turns away any non-zero value.
  if (rx->disabled == -1) return;
  WriteBit(rx->device, 0x22, 0x5A, 0x02, true);
}
