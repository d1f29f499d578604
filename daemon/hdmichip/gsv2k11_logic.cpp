// The parallel ports between the chips and the FPGA, and the chips'
// internal paths: on input chips the parallel video and audio outputs, on
// output chips the parallel video input feeding the transmitter.
#include <initializer_list>

#include "av_core.h"
#include "av_hal.h"
#include "chipmap/gsv2k11_map.h"
#include "gsv2k11.h"
#include "gsv2k11_internal.h"
#include "gsv2k11_io.h"

using namespace gsv2k11;
namespace map = gsv2k11map;

namespace {

// register, value; ended by FF.
// clang-format off
const uint8_t kParallelInputList[] = {
    0x27, 0x04,  0xC8, 0x00,  0xC9, 0x00,  0xCA, 0x00,  0xCB, 0x00,  0xCC, 0x00,  0xCD, 0x00,  0xCE, 0x00,
    0xCF, 0x00,  0xD0, 0x00,  0xD1, 0x80,  0xD2, 0x80,  0xD3, 0x80,  0xD4, 0x00,  0xD5, 0x00,  0xD6, 0x00,
    0xD7, 0x00,  0xD8, 0x00,  0xC0, 0x43,  0xC1, 0x0F,  0xC2, 0x00,  0xC6, 0x49,  0xC7, 0x10,  0xDF, 0x18,
    0xDA, 0x12,  0xDB, 0x80,  0xDC, 0x01,  0xDD, 0xF0,  0xDE, 0x04,  0xE1, 0x0B,  0xE5, 0x02,  0xE6, 0x00,
    0xE7, 0x80,
    0xFF,
};
// LogicVideoTx writes this first and then adjusts some of the same registers (66, 69) for the bus
// format, so the list has to come before those writes.
const uint8_t kParallelOutputList[] = {
    0x27, 0x00,  0xC9, 0x0F,  0xCA, 0xFF,  0xCB, 0x00,  0xC8, 0x02,  0xCC, 0x11,  0xCD, 0x22,  0xCE, 0x22,
    0xCF, 0x22,  0xD0, 0x22,  0xD1, 0x82,  0xD2, 0x83,  0xD3, 0x83,  0xD4, 0x80,  0xD5, 0x80,  0xD6, 0x80,
    0xD7, 0x80,  0xD8, 0x80,  0xE2, 0x04,  0xC6, 0x3B,  0xC4, 0x00,  0xC3, 0x17,  0xC5, 0x19,  0xE7, 0x58,
    0x66, 0x00,  0x69, 0x09,
    0xFF,
};
// clang-format on

void writeList(const AvDevice* d, const uint8_t* list) {
  // FF ends the list only in the register position; as a value it is ordinary data, as in the pair
  // CA, FF.
  for (const uint8_t* e = list; e[0] != 0xFF; e += 2) Write(d, 0x14, e[0], e[1]);
}

// A format outside the table takes row 0, so the index stays in bounds.
const uint8_t* busRow(uint8_t format) { return AvBusFormatTable[format < kAvBusFormatRows ? format : 0]; }

bool isProcessing(const AvPort* p) { return p->type == AvPortType::Scaler || p->type == AvPortType::Color; }

// Source selection of a parallel output (01:04 bits 4-6) or a transmitter
// (01:05 bits 0-2): the receiver 0, the processing block 2, port 28 4.
uint8_t videoSourceCode(const AvPort* source, uint8_t logicInput) {
  // No source gives the same code as a receiver, 0. logicInput is the caller's code for a logic
  // input: 0 on input chips, 3 for a transmitter.
  if (!source) return 0;
  if (isProcessing(source)) return 2;
  if (source->number == 28) return 4;
  if (AvIsLogicInput(source)) return logicInput;
  return 0;
}

// kind 0 connects video, 1 audio. Sinks that are neither a logic output, a processing block nor
// the logic audio output are left alone.
void inputChipPath(AvPort* source, AvPort* sink, uint8_t kind) {
  const AvDevice* d = sink->device;
  if (kind != 1) {
    if (AvIsLogicOutput(sink)) WriteField(d, 0x01, 0x04, 0x70, videoSourceCode(source, 0));
    if (isProcessing(sink)) {
      const uint8_t code = AvIsReceiver(source) ? 0 : source->number == 28 ? 3 : source->number == 30 ? 2 : 0;
      WriteField(d, 0x01, 0x04, 0x03, code);
      Write(d, 0x12, 0x66, 0);
      // Timing copied from the previous source no longer applies once the input is switched.
      if (sink->scaler) sink->scaler->timing = AvTimingCopy{};
      if (sink->color) sink->color->timing = AvTimingCopy{};
    }
  }
  if (kind != 0 && sink->type == AvPortType::LogicAudioTx) {
    // The output is muted before its source changes. FF is also the muted value in LogicAudioTx,
    // which lifts it on a later pass once the new source can be heard.
    Write(d, 0x00, 0x9D, 0xFF);
    WriteField(d, 0x00, 0x0A, 0x70, AvIsReceiver(source) ? 1 : 0);
  }
}

// Switches the transmitter's input and drops what its records say about the previous source, so
// that old packet flags are not taken for the new one.
void outputChipPath(AvPort* source, AvPort* tx, uint8_t kind) {
  if (!AvIsTransmitter(tx)) return;
  const AvDevice* d = tx->device;
  if (kind != 1) {
    tx->disabled = 0;
    tx->txLink->videoValid = 0;
    tx->video->infoFlags = 0;
    tx->audio->changeFlags = 0;
    WriteField(d, 0x42, 0xFB, 0xFF, 0);
    WriteField(d, 0x42, 0xFC, 0x7F, 0);
    WriteField(d, 0x01, 0x09, 0x33, 0);
    WriteField(d, 0x01, 0x05, 0x07, videoSourceCode(source, 3));
    // A transmitter with at least 6 passes counted goes straight to hpdState 2; below that the
    // count starts again from 0.
    if (tx->txLink->passCount >= 6)
      tx->txLink->hpdState = 2;
    else
      tx->txLink->passCount = 0;
  }
  if (kind != 0) {
    // Sample packets stop before the mute and the source selection change, so none go out across
    // the switch.
    TxPacketEnable(tx, map::kAudioSampleFlags, false);
    tx->audio->changeFlags = 0;
    Write(d, 0x00, 0x9D, 0xFF);
    WriteField(d, 0x00, 0x0A, 0x70, 0);
    WriteField(d, 0x00, 0x08, 0x70, 5);
  }
}

// Parallel input equaliser of a bus with byte 0 bits 0-2 = 7.
void parallelEqualiser(AvPort* port, bool locked) {
  // Called once per pass. eqStage counts passes without lock, hold counts locked passes up to 3. A
  // single locked pass sets eqStage to 0, so the next loss of lock starts the search from the
  // beginning.
  const AvDevice* d = port->device;
  AvRxLink& l = *port->rxLink;
  if (locked) {
    l.eqStage = 0;
    if (l.hold < 3) ++l.hold;
    return;
  }
  if (l.hold >= 3 || l.eqStage == 0) {
    const uint8_t r = Read(d, 0x14, 0x27);
    // The search starts at setting C in the high nibble; the low nibble is kept.
    Write(d, 0x14, 0x27, uint8_t((r & 0x0F) | 0xC0));
    if (!(r & 0x08)) {
      Write(d, 0x14, 0x1A, 0xFF);
      Write(d, 0x14, 0x1B, 0xFF);
    }
    l.hold = 0;
  }
  // The first step comes on the 100th pass without lock, later ones 99 passes apart because
  // eqStage restarts at 1. The setting wraps within four bits: C, D, E, F, 0, 1 and so on.
  if (++l.eqStage >= 100) {
    const uint8_t next = uint8_t(((ReadField(d, 0x14, 0x27, 0xF0) + 1) & 0x0F));
    WriteField(d, 0x14, 0x27, 0xF0, next);
    AvCoreLog("Port %d: x7 EQ = %x", port->number, next);
    l.eqStage = 1;
  }
}

}  // namespace

// kind 2 means both and is split into video, then audio. Chips in slot 5 and above take the output
// path, lower slots the input path.
void Gsv2k11_ConnectPath(AvPort* source, AvPort* sink, uint8_t kind) {
  if (kind == 2) {
    Gsv2k11_ConnectPath(source, sink, 0);
    Gsv2k11_ConnectPath(source, sink, 1);
    return;
  }
  if (sink->device->slot >= 5)
    outputChipPath(source, sink, kind);
  else
    inputChipPath(source, sink, kind);
}

// One pass over a parallel input: applies a pending format change, follows the PLL, then the
// timing lock, and stores the result in the port's link record. Timing is looked at only while the
// PLL is locked.
void Gsv2k11_LogicVideoRx(AvPort* port) {
  const AvDevice* d = port->device;
  AvLogicBus& bus = *port->busIn;
  AvRxLink& l = *port->rxLink;
  AvVideoInfo& v = *port->video;
  const uint8_t* row = busRow(bus.format);
  if (bus.update) {
    if (bus.format == 0) {
      WriteBit(d, 0x14, 0x00, 0x02, false);
    } else if (bus.format <= 64) {
      // The input is off while its registers are rewritten and is switched on again as the last
      // step. Formats above 64 change no register, yet the request is still cleared.
      WriteBit(d, 0x14, 0x00, 0x02, false);
      writeList(d, kParallelInputList);
      WriteBytes(d, 0x14, 0x20, 3, row);
      if (row[2] & 0x20) {
        WriteField(d, 0x01, 0x09, 0x30, 3);
        Write(d, 0x70, 0xDF, 0x66);
      } else {
        WriteField(d, 0x01, 0x09, 0x30, 0);
        Write(d, 0x70, 0xDF, 0x02);
        Write(d, 0x14, 0x26, uint8_t(((row[2] >> 6) & 1) | ((row[0] & 7) == 2 ? 0x04 : 0)));
      }
      // These formats need the timing from the port record: the full set when hActive is known,
      // otherwise just the VIC.
      if (row[2] & 0x50) {
        if (v.hActive) {
          const uint16_t t[6] = {v.hActive, v.hTotal, v.hSync, v.hBack, v.vSync, v.vBack};
          uint8_t b[12];
          // High byte first into 33-3E, with the polarities following at 3F. An hTotal of 2200
          // (0898) puts 08 in 35 and 98 in 36.
          for (int i = 0; i < 6; ++i) b[2 * i] = uint8_t(t[i] >> 8), b[2 * i + 1] = uint8_t(t[i]);
          WriteBytes(d, 0x14, 0x33, sizeof b, b);
          Write(d, 0x14, 0x3F, uint8_t((v.hPolarity ? 2 : 0) | (v.vPolarity ? 1 : 0)));
        } else {
          Write(d, 0x14, 0x31, v.vic);
        }
      }
      WriteBit(d, 0x14, 0x00, 0x02, true);
    }
    bus.update = 0;
  }

  const uint8_t r8c = Read(d, 0x06, 0x8C), r9b = Read(d, 0x06, 0x9B);
  const bool pll = (r8c & 0x80) && (r9b & 0x08);
  // 8C bit 7 without 9B bit 3 is a half-finished lock: pulse 06:86 bit 0 and look again on the
  // next pass.
  if ((r8c & 0x80) && !(r9b & 0x08)) Pulse(d, 0x06, 0x86, 0x01);
  const bool was = bus.ready;
  if (pll && !was) {
    Pulse(d, 0x00, 0xF5, 0x04);
    // Read only when the lock is gained. The shift drops the lowest of the three bytes: 00 94 80
    // gives 148.
    v.tmdsClock = uint16_t(ReadNumber(d, 0x06, 0x90, 3, 0x03) >> 8);
    AvCoreLog("Port %d: Clock Pin Frequency = %d", port->number, v.tmdsClock);
  }
  if (!pll) {
    v.tmdsClock = 0;
    LaneWatchdog(d, map::kParLanePage, map::kParLaneA, map::kParLaneB, map::kParLaneResetPage, map::kParLaneResetReg,
                 map::kParLaneResetMask);
    if (was) AvCoreLog("Port %d: PAR PLL Unlock", port->number);
  }
  bus.ready = pll;
  l.clock = l.eqSettled = pll;

  bool timingLock = false;
  if (pll) {
    const uint8_t t = Read(d, 0x03, 0x3F);
    timingLock = (t & 0x03) == 0x03;
    // Bit 1 without bit 0 does not count as locked; the pulse on bit 2 is repeated each pass until
    // both are set.
    if ((t & 0x02) && !(t & 0x01)) Pulse(d, 0x03, 0x3F, 0x04);
  }
  // This also runs while the PLL is down, and those passes count as unlocked.
  if ((row[0] & 7) == 7) parallelEqualiser(port, timingLock);
  if (timingLock != bool(l.locked)) AvCoreLog("Port %d: Timing Lock State = %d", port->number, timingLock ? 1 : 0);
  // A parallel input has one lock state, so the separate flags of the link record all take it.
  // LogicVideoTx tests locked on its root port.
  l.inputActive = l.locked = l.deLock = l.vLock = timingLock;
}

// One pass over a parallel output: applies a pending format change, then brings up the interface,
// but only while the root of its video path is locked.
void Gsv2k11_LogicVideoTx(AvPort* port) {
  const AvDevice* d = port->device;
  AvLogicBus& bus = *port->busOut;
  const uint8_t* row = busRow(bus.format);
  if (bus.update) {
    if (bus.format == 0) {
      WriteBit(d, 0x14, 0x00, 0x01, false);
    } else if (bus.format <= 64) {
      // Clears the input enable (bit 1) as well as the output enable (bit 0); only the output is
      // enabled again below.
      WriteField(d, 0x14, 0x00, 0x03, 0);
      writeList(d, kParallelOutputList);
      WriteBytes(d, 0x14, 0x60, 3, row);
      if ((row[0] & 0x30) && !(row[2] & 0x80)) WriteBit(d, 0x14, 0xDA, 0x10, true);
      if (!(row[2] & 0x20)) {
        WriteBit(d, 0x14, 0x66, 0x01, row[2] & 0x40);
        WriteBit(d, 0x14, 0x66, 0x04, (row[0] & 7) == 2 && !(row[2] & 0x80));
        // Selected here as well as in ConnectPath, because formats with bit 5 of row byte 2
        // replace the selection with 5.
        WriteField(d, 0x01, 0x04, 0x70, videoSourceCode(port->videoSource, 0));
      } else {
        Write(d, 0x14, 0x64, 0x80);
        Write(d, 0x14, 0x66, 0x00);
        Write(d, 0x14, 0x69, 0x09);
        WriteField(d, 0x01, 0x04, 0x70, 5);
      }
      WriteBit(d, 0x14, 0x00, 0x01, true);
    }
    bus.update = 0;
  }

  AvPort* root = nullptr;
  const bool tracking = AvCoreVideoRoot(port, &root) == 0 && root->rxLink && root->rxLink->locked;
  if (!tracking) {
    // Forgetting the lock makes the next one count as new, so the interface is reset once the
    // source is back.
    bus.ready = 0;
    return;
  }
  const bool lock = Read(d, 0x06, 0x8C) & 0x80;
  if (lock && !bus.ready) {
    AvCoreLog("Port %d: Reset Tx PAR Interface", port->number);
    // The order matters: bits 7, 6 and 5 are added one after the other, then all are released
    // together.
    for (uint8_t v : {0x80, 0xC0, 0xE0, 0x00}) Write(d, 0x14, 0x02, v);
  }
  if (!lock) LaneWatchdog(d, 0x02, 0x33, 0x36, 0x05, 0x62, 0x40);
  bus.ready = lock;
}

// Works out the mute for the current source: FF silent, EF when the source is a transmitter, 0 for
// sound. The source counts as silent when there is none, or when a receiver has no audio or is
// muted.
void Gsv2k11_LogicAudioTx(AvPort* port) {
  const AvDevice* d = port->device;
  AvPort* src = nullptr;
  const bool hasSource = AvCoreAudioRoot(port, &src) == 0;
  const bool fromRx = hasSource && AvIsReceiver(src);
  uint8_t mute;
  if (!hasSource || (fromRx && (!src->rxLink->audioPresent || src->audio->mute)) || port->audio->mute)
    mute = 0xFF;
  else if (AvIsTransmitter(src))
    mute = 0xEF;
  else
    mute = 0;
  // Comparing with the register limits the writes to changes, so the word length is set just at
  // the moment of unmuting; a length of 0 leaves 22:8A as it is.
  if (port->number == 8 && Read(d, 0x00, 0x9D) != mute) {
    Write(d, 0x00, 0x9D, mute);
    const uint8_t word = fromRx ? src->audio->wordLength : port->audio->wordLength;
    if (mute == 0 && word) Write(d, 0x22, 0x8A, uint8_t(0x40 | (word & 0x3F)));
  }
  // Checked on each audible pass because the rate can change without a mute. Only three bits are
  // kept: 96 kHz has code 10 and is stored as 2.
  if (mute == 0 && fromRx) KeepField(d, 0x20, 0x14, 0x07, uint8_t(IecFrequencyCode(src->audio->sampleRate) & 7));
}
