// The transmitter of an output chip: reset, the per-pass status poll (sink,
// video valid, TMDS clock, scrambling, the pass 1 and pass 5 steps), TMDS,
// HDMI/DVI mode, AV mute, the HDCP cipher and DDC access to the sink.
#include "av_hal.h"
#include "chipmap/gsv2k11_map.h"
#include "gsv2k11.h"
#include "gsv2k11_internal.h"
#include "gsv2k11_io.h"

using namespace gsv2k11;
namespace map = gsv2k11map;

namespace {

constexpr uint8_t kScdc = 0xA8;  // the sink's status and control data channel

// One DDC transfer to the sink; a read answers 255 when it never completes.
uint8_t ddc(const AvDevice* d, uint8_t device, uint8_t offset, bool read, uint8_t data = 0) {
  // The low bit of the device byte carries the direction: 0xA8 goes out as 0xA8 for a write and
  // 0xA9 for a read.
  Write(d, 0x70, 0x1E, uint8_t(device | (read ? 1 : 0)));
  Write(d, 0x70, 0x20, offset);
  if (!read) Write(d, 0x70, 0x21, data);
  WriteBit(d, 0x70, 0x22, 0x01, true);
  // Bit 0 of 70:1C reports completion and is looked at 24 times at most, with no delay in between.
  // A finished write returns 0, and a write that times out returns 255 as well.
  for (int i = 0; i < 24; ++i)
    if (Read(d, 0x70, 0x1C) & 0x01) return read ? Read(d, 0x70, 0x1D) : 0;
  return 255;
}

void toggleHotPlug(AvPort* tx) {
  const AvDevice* d = tx->device;
  AvCoreLog("Port %d: Toggle Tx HPD...", tx->number);
  // If the EDID has already been read, 70:99 bit 0 is set for the length of the toggle and
  // released afterwards.
  const bool hold = tx->txLink->edidState == kEdidReady;
  if (hold) WriteBit(d, 0x70, 0x99, 0x01, true);
  WriteField(d, 0x70, 0xEF, 0x03, 3);
  Write(d, 0x70, 0xF0, 0x00);
  WriteField(d, 0x70, 0xEF, 0x03, 0);
  Write(d, 0x70, 0xF0, 0xFF);
  if (hold) WriteBit(d, 0x70, 0x99, 0x01, false);
}

void cipherDisable(AvPort* tx) {
  const AvDevice* d = tx->device;
  AvTxHdcp& h = *tx->txHdcp;
  // The software state is cleared together with the hardware, including failure, so one reported
  // failure leads to one restart.
  h.engineActive = h.authenticated = h.hdcp22Running = h.failure = 0;
  h.errorCount = 0;
  WriteField(d, 0x70, 0xB0, 0x90, 0);
  Pulse(d, 0x70, 0x97, 0x40);
  WriteBit(d, 0x72, 0x0B, 0x02, false);
  // Bit 0 of 72:28 is held while the HDCP 2.2 enable in 72:00 is taken away.
  WriteBit(d, 0x72, 0x28, 0x01, true);
  WriteBit(d, 0x72, 0x00, 0x01, false);
  WriteBit(d, 0x72, 0x28, 0x01, false);
  AvCoreLog("Tx Port %d: Set Tx HDCP Cipher Disable", tx->number - 4);
}

// Modes 3-4 select HDCP 1.4, 5-6 HDCP 2.2, 0-2 neither.
void cipherMode(AvPort* tx) {
  const AvDevice* d = tx->device;
  const uint8_t mode = tx->txHdcp->cipherMode;
  const bool want14 = mode == 3 || mode == 4, want22 = mode == 5 || mode == 6;
  const bool has14 = Read(d, 0x00, 0x94) & 0x02, has22 = Read(d, 0x00, 0x95) & 0x02;
  // The chip is touched only if its selection differs from the wanted one. Bit 1 of 00:93 is off
  // while the two versions are switched, and the toggle makes the change count as a new
  // connection.
  if (want14 != has14 || want22 != has22) {
    WriteBit(d, 0x00, 0x93, 0x02, false);
    WriteBit(d, 0x00, 0x94, 0x02, want14);
    WriteBit(d, 0x00, 0x95, 0x02, want22);
    WriteBit(d, 0x00, 0x93, 0x02, true);
    toggleHotPlug(tx);
  }
  if (mode != 0) {
    WriteBit(d, 0x70, 0xB0, 0x10, true);
    WriteBit(d, 0x72, 0x0B, 0x02, true);
  }
}

void cipherEnable(AvPort* tx) {
  const AvDevice* d = tx->device;
  // The cipher stays off while TMDS is off, which is the bit TxTmdsOn reads, and while the output
  // runs on the default EDID.
  if (!(Read(d, 0x70, 0xF2) & 0x80) || tx->txLink->useDefaultEdid) return;
  const uint8_t mode = tx->txHdcp->cipherMode;
  if (mode == 3 || mode == 4) {
    WriteBit(d, 0x70, 0xB0, 0x80, true);
    AvCoreLog("Tx Port %d: Set Tx HDCP 1.4 Cipher Enable", tx->number - 4);
  } else if (mode == 5 || mode == 6) {
    WriteBit(d, 0x72, 0x00, 0x01, true);
    AvCoreLog("Tx Port %d: Set Tx HDCP 2.2 Cipher Enable", tx->number - 4);
  }
}

// "Audio off" for 40:1A bit 5.
bool audioOff(const AvPort* tx) {
  const AvAudioInfo& a = *tx->audio;
  // Mute wins over everything. A logic audio source or packet kinds 2 and 4 then keep audio on
  // without channel status; the rest stay off until PacketUpdate has set the channel status flag.
  if (a.mute) return true;
  if ((tx->audioSource && tx->audioSource->type == AvPortType::LogicAudioRx) || a.packetKind == 2 || a.packetKind == 4)
    return false;
  return !(a.changeFlags & map::kPacketFlag[map::kChannelStatus]);
}

// Pass 5: the TMDS clock is known; the sink's scrambling follows it.
void passFive(AvPort* tx, uint16_t clock) {
  const AvDevice* d = tx->device;
  AvCoreLog("Port %d: Tx Pixel Frequency = %d", tx->number, clock);
  Write(d, 0x70, 0xD4, clock > 340 ? 0x84 : 0x80);
  Pulse(d, 0x72, 0x28, 0x01);
  WriteBit(d, 0x70, 0x02, 0x01, false);
  // A sink with this capability bit is told over its control channel while TMDS is off, so the
  // signal comes back in the form it was told to expect. Value 3 asks for scrambling and the lower
  // clock ratio; at 340 MHz and below 0 withdraws both.
  if (tx->txLink->sinkCaps & 1) {
    TxSetTmds(tx, false);
    ddc(d, kScdc, 0x01, false, 1);
    ddc(d, kScdc, 0x20, false, clock > 340 ? 3 : 0);
    TxSetTmds(tx, true);
  } else if (!TxTmdsOn(tx)) {
    TxSetTmds(tx, true);
  }
  Pulse(d, 0x02, 0x86, 0x01);
  // From 6 on the status poll takes its lock from 02:9B and treats a change of clock as loss of
  // valid video.
  tx->txLink->passCount = 6;
}

}  // namespace

namespace gsv2k11 {

void TxSetTmds(AvPort* tx, bool on) {
  const AvDevice* d = tx->device;
  WriteField(d, 0x70, 0xD1, 0xF0, on ? 0x0F : 0);
  // 0xFF and 0x70 differ in bit 7, which TxTmdsOn and cipherEnable read back as the on state.
  Write(d, 0x70, 0xF2, on ? 0xFF : 0x70);
  AvCoreLog("Port %d: Set TMDS to %d...", tx->number, on ? 1 : 0);
}

bool TxTmdsOn(AvPort* tx) { return Read(tx->device, 0x70, 0xF2) & 0x80; }

void TxSetColorDepth(AvPort* tx, uint32_t depth) {
  uint8_t code = depth == 36 ? 6 : depth == 30 ? 5 : 4;
  const AvPort* src = tx->videoSource;
  // DVI mode and the Scaler and Color sources are sent as 24-bit whatever depth was asked for.
  if (!tx->txLink->hdmiMode || (src && (src->type == AvPortType::Scaler || src->type == AvPortType::Color))) code = 4;
  KeepField(tx->device, 0x40, 0x53, 0x0F, code);
}

}  // namespace gsv2k11

void Gsv2k11_TxReset(AvPort* tx) {
  const AvDevice* d = tx->device;
  AvTxLink& l = *tx->txLink;
  // Cipher and TMDS go off before the rest of the transmitter is reconfigured. A disabled port
  // skips only the block of 40 and 42 registers below.
  cipherDisable(tx);
  cipherMode(tx);
  TxSetTmds(tx, false);
  WriteBit(d, 0x70, 0x01, 0x01, false);
  WriteBit(d, 0x70, 0x02, 0x01, l.sinkCaps & 1);
  WriteBit(d, 0x70, 0x01, 0x02, true);
  WriteBit(d, 0x70, 0x02, 0x02, false);
  if (tx->disabled == 0) {
    Gsv2k11_TxSetHdmiMode(tx);
    Write(d, 0x40, 0x53, 4);
    Write(d, 0x40, 0x23, 0x80);
    Write(d, 0x40, 0x20, 0);
    Write(d, 0x40, 0x21, 0);
    Write(d, 0x40, 0x00, 0);
    Write(d, 0x40, 0x50, 0);
    Write(d, 0x40, 0x51, 0);
    WriteBit(d, 0x40, 0x2B, 0x80, false);
    Write(d, 0x40, 0x1A, 0xB0);
    AvHalWriteMulti(Address(d, 0x42), 0xFB, 0x7F, 0xFF, 0, 0, 2, 0);
  }
  WriteBit(d, 0x72, 0x0B, 0x40, true);
  Write(d, 0x70, 0x02, 0);
  Write(d, 0x70, 0x03, 0);
  WriteBit(d, 0x72, 0x08, 0x01, true);
  WriteBit(d, 0x72, 0x28, 0x01, true);
  WriteNumber(d, 0x72, 0x06, 2, 330);
  WriteField(d, 0x72, 0x5D, 0x03, 3);
  AvVideoInfo& v = *tx->video;
  v.colorimetry = v.outColorimetry = 128;
  v.colorSpace = 0;
  // With the flags empty no packet counts as being sent; each one has to come through PacketUpdate
  // again.
  v.infoFlags = 0;
  tx->audio->changeFlags = 0;
  tx->audio->nValue = 0;
  // The port reset of the transmitter.
  WriteField(d, 0x00, 0x02, 0x30, 0);
  WriteField(d, 0x70, 0xC9, 0x0F, 15);
  l.flag4 = 1;
}

void Gsv2k11_TxStatusPoll(AvPort* tx) {
  const AvDevice* d = tx->device;
  AvTxLink& l = *tx->txLink;
  AvVideoInfo& v = *tx->video;

  // Sink: the pin is read and the sense re-armed, but the output counts the
  // sink as present whatever it shows.
  const uint8_t f1 = Read(d, 0x70, 0xF1);
  bool pin = f1 & 0x01;
  // The status bit in 03:95 overrides a pin that reads high at this moment, so a short drop is not
  // overlooked.
  if (tx->type == AvPortType::HdmiTx && (Read(d, 0x03, 0x95) & 0x10)) {
    WriteBit(d, 0x03, 0x95, 0x40, true);
    pin = false;
  }
  if (pin && l.hpdState == 0) {
    WriteBit(d, 0x00, 0x90, 0x02, false);
    Read(d, 0x70, 0xF1);
    WriteBit(d, 0x00, 0x90, 0x02, true);
  }
  l.hpdState = 1;

  // Video from the parallel input, and the clock the transmitter PLL makes
  // of it. A zero divider (chip without power, failed read) gives clock 0.
  const AvPort* src = tx->videoSource;
  const uint8_t r8c = Read(d, 0x02, 0x8C);
  const bool lock = l.passCount < 6 ? (r8c & 0x80) : (Read(d, 0x02, 0x9B) & 0x08);
  // PLL lock alone is not enough: the source must be a receiver that is itself locked. A source
  // without a receiver link never gives valid video here.
  bool valid = lock && src && src->rxLink && src->rxLink->locked;
  const uint32_t pll = ReadNumber(d, 0x02, 0x90, 3, 0x03) >> 8;
  const uint32_t divider = r8c & 0x1F;
  const uint32_t multiplier = ReadNumber(d, 0x02, 0x8D, 2, 0x07);
  const uint32_t post = 5u << (Read(d, 0x02, 0xEC) & 7);
  // Integer steps from left to right: 1188 / 4 is 297, times 5 is 1485, divided by 10 gives 148
  // MHz. post is at least 5, so only the divider needs the zero check.
  const uint16_t clock = uint16_t(divider ? pll / divider * multiplier / post : 0);
  // Once the link is up, even a 1 MHz change invalidates this pass. The new clock is stored right
  // after, so a steady one is accepted again on the next.
  if (l.passCount > 5 && clock != v.tmdsClock) valid = false;
  v.tmdsClock = clock;
  // videoValid still holds the previous pass here, so TMDS is switched off once, on the loss.
  if (l.videoValid && !valid) {
    TxSetTmds(tx, false);
    AvCoreLog("Port %d: PllUnlock", tx->number);
  }

  // HDMI 2.0 scrambling above 340 MHz.
  if (clock > 340) {
    // Bit 5 shows that scrambling is already set up, so the pulse is given only on the way in. It
    // is cleared again once the clock is 340 MHz or less.
    if (!(f1 & 0x20)) {
      WriteBit(d, 0x70, 0xF1, 0x20, true);
      Pulse(d, 0x70, 0xF1, 0x10);
    }
    KeepField(d, 0x70, 0xF1, 0xC0, 3);
  } else if (f1 & 0xA0) {
    WriteField(d, 0x70, 0xF1, 0xA0, 0);
  }
  if (!(Read(d, 0x70, 0x03) & 0x01)) WriteBit(d, 0x70, 0x03, 0x01, true);

  if (l.passCount == 1) {
    Pulse(d, 0x40, 0xA6, 0x20);
    Pulse(d, 0x40, 0x4F, 0x01);
    WriteBit(d, 0x70, 0xF4, 0x10, false);
    Gsv2k11_TxSetHdmiMode(tx);
  }
  // Called after the new clock has been stored; it moves passCount to 6, so the steps for pass 5
  // and up below already apply in this call.
  if (l.passCount == 5) passFive(tx, clock);
  if (valid && !l.videoValid) Pulse(d, 0x70, 0xF4, 0x10);
  if (valid) {
    const uint32_t shifted = uint32_t(clock) >> (v.pixelRepetition & 0x0F);
    // Set when the clock, halved once per repetition step, ends between 1 and 14 MHz: 27 MHz with
    // repetition 1 gives 13 and sets it, 148 with 0 does not, and neither does a clock of 0.
    v.derivedRepetition = shifted >= 1 && shifted <= 14 ? 1 : 0;
    if (l.passCount >= 5) {
      KeepBit(d, 0x40, 0x4E, 0x08, v.dviAvMuteRequest);
      KeepBit(d, 0x40, 0x1A, 0x20, audioOff(tx));
    }
  } else {
    // Without valid video the packets no longer count as sent.
    v.infoFlags = 0;
    tx->audio->changeFlags = 0;
  }
  if (l.useDefaultEdid) l.edidState = kEdidReady;
  // Stored last, because the steps above compare the new state with the previous one.
  l.videoValid = valid;
}

void Gsv2k11_TxEnableCore(AvPort* tx) {
  WriteBit(tx->device, map::kTxCorePage, map::kTxCoreReg, map::kTxCoreMask, true);
}

void Gsv2k11_TxSetSyncPolarity(AvPort* tx) {
  const AvVideoInfo& v = *tx->video;
  // The bits are set for negative polarity: both positive gives 0, both negative gives 3.
  WriteField(tx->device, 0x40, 0x1F, 0x03, uint8_t((v.hPolarity ? 0 : 2) | (v.vPolarity ? 0 : 1)));
}

// Writes the top two bits of 40:A5: 3 for HDMI, 2 for DVI.
void Gsv2k11_TxSetHdmiMode(AvPort* tx) { WriteField(tx->device, 0x40, 0xA5, 0xC0, tx->txLink->hdmiMode ? 3 : 2); }

void Gsv2k11_TxSetAvMute(AvPort* tx, uint8_t on) {
  const AvDevice* d = tx->device;
  if (on) {
    // Bits 6 and 7 request mute and unmute. The opposite one is cleared first, so the two are not
    // set together.
    WriteBit(d, 0x40, 0x52, 0x80, false);
    WriteBit(d, 0x40, 0x52, 0x40, true);
    AvCoreLog("Port %d: AVMUTE Enable...", tx->number);
  } else {
    WriteBit(d, 0x40, 0x52, 0x40, false);
    WriteBit(d, 0x40, 0x52, 0x80, true);
    AvCoreLog("Port %d: AVMUTE Disable...", tx->number);
  }
}

void Gsv2k11_TxClearLink(AvPort* tx) {
  Pulse(tx->device, 0x40, 0xA6, 0x20);
  Pulse(tx->device, 0x40, 0x4F, 0x01);
}

// An engine is engaged only by the sink probe, which outputs on the default
// EDID never run (and which this layer does not carry): with no engaged
// engine there is no cipher status to follow.
void Gsv2k11_TxHdcpStatus(AvPort* tx) {
  if (!tx->txHdcp->engineActive) return;
  tx->txHdcp->failure = 1;  // an engine nothing here engaged: restart it
}

void Gsv2k11_TxHdcpCheck(AvPort* tx) {
  AvTxHdcp& h = *tx->txHdcp;
  if (!h.failure) return;
  ++h.errorCount;
  // Clears the failure, and cipherMode then selects the HDCP version again. The encryption enable
  // itself comes back only through Gsv2k11_TxSetCipher.
  cipherDisable(tx);
  cipherMode(tx);
  // Counts 0, 1, 2 and then starts over at 0.
  h.restartCount = uint8_t(h.restartCount < 2 ? h.restartCount + 1 : 0);
}

void Gsv2k11_TxSetCipher(AvPort* tx, uint8_t enable) {
  if (enable)
    cipherEnable(tx);
  else
    cipherDisable(tx);
}

void Gsv2k11_TxResendControl(AvPort* tx) {
  // The mute bit is updated before the control packet is switched off and on, so the packet
  // restarts with the current request.
  KeepBit(tx->device, 0x40, 0x4E, 0x08, tx->video->dviAvMuteRequest);
  TxPacketEnable(tx, map::kPacketFlag[map::kGcp], false);
  TxPacketEnable(tx, map::kPacketFlag[map::kGcp], true);
}

void AvUapiTxMuteTmds(AvPort* tx, uint8_t mute) {
  AvCoreLog("AvUapiTxMuteTmds");
  TxSetTmds(tx, !mute);
}
