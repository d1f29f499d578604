/*
 * Replaces the chip operations with handlers that act out a script, so the port logic can run
 * without registers. A test calls install, then sets inputs and outputValid; the handlers turn
 * these into link and video state on the ports they are given, and log most calls with their slot
 * for count to search. Lock is not immediate: it builds up over status polls while the hot-plug
 * line is high, and RxHpdLow and RxHpdHigh restart that build-up. All handlers share one global
 * ScriptedChip, so install must come before each run to clear what the last one left.
 */
#include "scripted_chip.h"

namespace {
// The operations are plain functions without a context argument, so they can reach their state
// only through a single global.
ScriptedChip g_chip;
// Slots 0 to 4 index the input arrays; outputs use slot - 5 to index outputValid.
int slotOf(const AvPort* p) { return p->device->slot; }
}  // namespace

struct ScriptedOps {
  static ScriptedChip& c() { return g_chip; }
  static void note(const char* op, const AvPort* p) { c().calls.push_back({op, slotOf(p)}); }

  static void chipStartup(AvDevice* d) { c().calls.push_back({"ChipStartup", d->slot}); }
  static void connectPath(AvPort* source, AvPort*, uint8_t) { note("ConnectPath", source); }

  static void rxStatusPoll(AvPort* rx) {
    note("RxStatusPoll", rx);
    const int s = slotOf(rx);
    const ScriptedInput& in = c().inputs[s];
    AvRxLink& l = *rx->rxLink;
    l.plus5v = in.plus5v;
    if (!in.plus5v) {
      if (l.hold < 16) ++l.hold;
      l.locked = 0;
    } else if (l.hpdState == kHpdLow && l.hold < 16) {
      // hold rises by one per poll, without 5 V or with the line low, and stops at 16. Nothing in
      // this handler sets it back.
      ++l.hold;
    }
    // Returning here also keeps passesHigh_ from counting, so the clock delay starts only once the
    // line is high.
    if (rx->disabled == -1 || l.hpdState != kHpdHigh) {
      l.inputActive = l.locked = l.encrypted = l.audioPresent = 0;
      l.clock = l.deLock = l.vLock = l.eqSettled = l.hdmiMode = 0;
      rx->video->colorimetry = rx->video->outColorimetry = 128;
      return;
    }
    // The first poll with the line high counts as 1. With clockAfter 2 the clock appears on poll
    // 3, the equaliser settles on poll 4 and lock comes on poll 5. The count goes on without 5 V,
    // so a short loss of power drops the clock at once but does not repeat the delay.
    const int high = ++c().passesHigh_[s];
    l.clock = in.plus5v && high > in.clockAfter;
    l.eqSettled = l.clock && high > in.clockAfter + 1;
    l.deLock = l.vLock = l.eqSettled && in.locks && high > in.clockAfter + 2;
    l.locked = l.deLock && l.vLock;
    l.hdmiMode = l.clock && !in.dvi;
  }
  static void rxPortReset(AvPort* rx) { note("RxPortReset", rx); }
  static void rxHpdLow(AvPort* rx) {
    note("RxHpdLow", rx);
    const int s = slotOf(rx);
    // Only a real fall sets the start, so repeated RxHpdLow calls do not shorten the measured low
    // time.
    if (c().line[s] == 1) c().lowSince_[s] = c().round;
    c().line[s] = 0;
    c().passesHigh_[s] = 0;
  }
  static void rxHpdHigh(AvPort* rx) {
    note("RxHpdHigh", rx);
    const int s = slotOf(rx);
    // A line that falls in round 10 and rises in round 14 adds 4. After install the line counts as
    // low since round 0, so the first entry measures from there.
    if (c().line[s] == 0) c().lowRounds[s].push_back(c().round - c().lowSince_[s]);
    c().line[s] = 1;
    c().passesHigh_[s] = 0;
  }
  static void rxEnablePort(AvPort* rx) { note("RxEnablePort", rx); }
  static void rxReadTiming(AvPort* rx) {
    const int s = slotOf(rx);
    // Counted before the clock check, so reads that find no clock and leave the video fields as
    // they were are included.
    ++c().timingReads[s];
    if (!rx->rxLink->clock) return;
    AvVideoInfo& v = *rx->video;
    const AvVideoInfo& t = c().inputs[s].timing;
    v.hActive = t.hActive;
    v.vActive = t.vActive;
    v.hTotal = t.hTotal;
    v.vTotal = t.vTotal;
    v.frameRate = t.frameRate;
    v.hSync = t.hSync;
    v.vSync = t.vSync;
    v.hBack = t.hBack;
    v.vBack = t.vBack;
    v.interlace = t.interlace;
    v.hPolarity = t.hPolarity;
    v.vPolarity = t.vPolarity;
    v.tmdsClock = t.tmdsClock;
    v.vic = t.vic;
    // What the AVI InfoFrame would say; a DVI input counts as RGB, 128.
    v.colorSpace = c().inputs[s].dvi ? 0 : t.colorSpace;
    v.colorimetry = c().inputs[s].dvi ? 128 : t.colorimetry;
  }
  static void rxReadColorDepth(AvPort* rx) { rx->video->colorDepth = 24; }
  // Returns 1 only when the state changes. Encryption needs a clock; a drop already cleared by
  // RxStatusPoll is not reported here.
  static int rxHdcpStatus(AvPort* rx) {
    AvRxLink& l = *rx->rxLink;
    const uint8_t encrypted = c().inputs[slotOf(rx)].encrypted && l.clock ? 1 : 0;
    if (encrypted == l.encrypted) return 0;
    l.encrypted = encrypted;
    return 1;
  }
  static void rxSetBcaps(AvPort* rx) { note("RxSetBcaps", rx); }
  static void rxEnablePacketCapture(AvPort* rx) { note("RxEnablePacketCapture", rx); }
  static void rxInterrupts(AvPort*) {}
  static void rxGenerateEdid(AvPort* rx) { note("GenerateEdid", rx); }

  static void txReset(AvPort* tx) { note("TxReset", tx); }
  static void txStatusPoll(AvPort* tx) {
    // The hook runs before the outputs are read, so a change it makes to outputValid takes effect
    // in this same poll.
    if (c().midPass) c().midPass("TxStatusPoll", slotOf(tx));
    AvTxLink& l = *tx->txLink;
    l.hpdState = 1;  // the board forces a present sink
    l.videoValid = c().outputValid[slotOf(tx) - 5];
    if (l.useDefaultEdid) l.edidState = kEdidReady;
  }
  static void txEnableCore(AvPort* tx) { note("TxEnableCore", tx); }
  static void txSetSyncPolarity(AvPort* tx) { note("TxSetSyncPolarity", tx); }
  // The value is part of the logged name, so count needs the full text, such as "TxSetHdmiMode 1".
  static void txSetHdmiMode(AvPort* tx) { note(tx->txLink->hdmiMode ? "TxSetHdmiMode 1" : "TxSetHdmiMode 0", tx); }
  static void txSetAvMute(AvPort* tx, uint8_t on) { note(on ? "TxAvMute 1" : "TxAvMute 0", tx); }
  static void txPropagate(AvPort*) {}
  static void txClearLink(AvPort* tx) {
    note("TxClearLink", tx);
    if (c().midPass) c().midPass("TxClearLink", slotOf(tx));
  }
  static void txHdcpStatus(AvPort*) {}
  static void txHdcpCheck(AvPort*) {}
  static void txSetCipher(AvPort* tx, uint8_t on) { note(on ? "TxCipher 1" : "TxCipher 0", tx); }
  static void txResendControl(AvPort* tx) { note("TxResendControl", tx); }

  static void logicVideoRx(AvPort* p) {
    p->busIn->ready = c().outputValid[slotOf(p) - 5] ? 1 : 0;
    // update is a one-time request: it is logged once and then cleared, so idle passes add no
    // entry.
    if (p->busIn->update) note("LogicVideoRxProgram", p);
    p->busIn->update = 0;
  }
  static void logicAudioRx(AvPort*) {}
  static void logicVideoTx(AvPort* p) {
    if (p->busOut->update) note("LogicVideoTxProgram", p);
    p->busOut->update = 0;
  }
  static void logicAudioTx(AvPort*) {}
  static void scaler(AvPort* p) { note("ScalerHandler", p); }
  static void color(AvPort* p) { note("ColorHandler", p); }
};

// The entries are matched by position and must follow the member order of AvChipOps. Many share a
// signature, so two swapped ones would still compile.
const AvChipOps ScriptedChip::kOps{
    ScriptedOps::chipStartup,   ScriptedOps::connectPath,     ScriptedOps::rxStatusPoll,
    ScriptedOps::rxPortReset,   ScriptedOps::rxHpdLow,        ScriptedOps::rxHpdHigh,
    ScriptedOps::rxEnablePort,  ScriptedOps::rxReadTiming,    ScriptedOps::rxReadColorDepth,
    ScriptedOps::rxHdcpStatus,  ScriptedOps::rxSetBcaps,      ScriptedOps::rxEnablePacketCapture,
    ScriptedOps::rxInterrupts,  ScriptedOps::rxGenerateEdid,  ScriptedOps::txReset,
    ScriptedOps::txStatusPoll,  ScriptedOps::txEnableCore,    ScriptedOps::txSetSyncPolarity,
    ScriptedOps::txSetHdmiMode, ScriptedOps::txSetAvMute,     ScriptedOps::txPropagate,
    ScriptedOps::txClearLink,   ScriptedOps::txHdcpStatus,    ScriptedOps::txHdcpCheck,
    ScriptedOps::txSetCipher,   ScriptedOps::txResendControl, ScriptedOps::logicVideoRx,
    ScriptedOps::logicAudioRx,  ScriptedOps::logicVideoTx,    ScriptedOps::logicAudioTx,
    ScriptedOps::scaler,        ScriptedOps::color,
};

ScriptedChip& ScriptedChip::get() { return g_chip; }

void ScriptedChip::install() {
  for (ScriptedInput& in : inputs) in = ScriptedInput{};
  outputValid[0] = outputValid[1] = true;
  calls.clear();
  for (int s = 0; s < 5; ++s) {
    timingReads[s] = 0;
    line[s] = 0;
    lowRounds[s].clear();
    passesHigh_[s] = lowSince_[s] = 0;
  }
  round = 0;
  midPass = nullptr;
  AvChip_SetOps(&kOps);
}

// Leaves the log and counters alone, so they can still be read afterwards.
void ScriptedChip::uninstall() { AvChip_SetOps(nullptr); }

int ScriptedChip::count(const std::string& op, int slot) const {
  int n = 0;
  for (const Call& call : calls)
    if (call.op == op && call.slot == slot) ++n;
  return n;
}

// The numbers agree with each other: 2200 x 1125 x 60 is 148.5 MHz, kept as 148. Fields not set
// here, such as interlace, stay zero.
AvVideoInfo Scripted1080p60(void) {
  AvVideoInfo v{};
  v.hActive = 1920;
  v.vActive = 1080;
  v.hTotal = 2200;
  v.vTotal = 1125;
  v.frameRate = 60;
  v.hSync = 44;
  v.hBack = 148;
  v.vSync = 5;
  v.vBack = 36;
  v.hPolarity = v.vPolarity = 1;
  v.tmdsClock = 148;
  v.vic = 16;
  v.colorSpace = 0;
  v.colorimetry = 128;
  return v;
}
