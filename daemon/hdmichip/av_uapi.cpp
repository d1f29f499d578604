/*
 * Steps the state machines of receivers and transmitters, one call per port and pass, each machine
 * moving by at most one state. A receiver pass polls the chip, runs the plug machine and its
 * printer, then the signal machine and its printer, and last the HDCP flow. The machines cooperate
 * through the link records: the HDCP flow asks for a hot-plug pulse that the plug machine carries
 * out on later passes. The plug printer does more than log, since it raises events and calls the
 * stable hook on a state change. A state of 0 is left alone, so a port runs only after its state
 * bytes have been set.
 */
#include "av_uapi.h"

#include <cstring>

#include "av_chip.h"
#include "av_core.h"

namespace {

// Null while nobody listens, so it is tested before each call.
AvStableHook g_stableHook = nullptr;

// Indexed by the state value, so the order must follow PlugRxState; entry 0 is the state before
// start.
const char* const kPlugRxNames[] = {"",
                                    "PlugRxDefault",
                                    "PlugRxDetect",
                                    "PlugRxInfoUpdate",
                                    "PlugRxInputLock",
                                    "PlugRxPlugged",
                                    "PlugRxPullDownHpd",
                                    "PlugRxReadTiming",
                                    "PlugRxReset",
                                    "PlugRxStable"};
const char* const kRxNames[] = {"", "RxDefault", "RxDetect", "RxFreerun", "RxReceiving", "RxReset"};
// Must keep the order of PlugTxState, as nameOf indexes it directly.
const char* const kPlugTxNames[] = {"",
                                    "PlugTxDefault",
                                    "PlugTxDefaultEdid",
                                    "PlugTxEdid",
                                    "PlugTxEdidError",
                                    "PlugTxEdidManage",
                                    "PlugTxEnableTxCore",
                                    "PlugTxHdcp",
                                    "PlugTxHpdAntiDither",
                                    "PlugTxReset",
                                    "PlugTxStable",
                                    "PlugTxTransmitVideo",
                                    "PlugTxVideoUnlocked"};

template <size_t N>
const char* nameOf(const char* const (&names)[N], uint8_t state) {
  // A state beyond the table gives an empty name instead of a read past its end.
  return state < N ? names[state] : "";
}

void logState(const AvPort* p, const char* name) { AvCoreLog("Port[%d][%d]: %s", p->device->slot, p->number, name); }

// ---- receiver actions ----

void linkReset(AvPort* rx) {
  // Also sets edidState back to 0, so the EDID is built again before the hot-plug line may rise.
  memset(rx->rxLink, 0, sizeof *rx->rxLink);
  // Lets rxMachine go from RxDetect to RxFreerun while there is no lock.
  rx->rxLink->freeRun = 1;
}

void portReset(AvPort* rx) {
  AvCoreLog("--------------Rx %d Reset Port------------", rx->number + 1);
  AvChip().rxPortReset(rx);
}

void powerDown(AvPort* rx) {
  AvCoreLog("--------------Rx %d Power Down-----------", rx->number + 1);
  AvChip().rxHpdLow(rx);
  rx->rxLink->hpdState = kHpdLow;
  // Restarts the low time that hpdManager measures through hold.
  rx->rxLink->hold = 0;
  rx->rxHdcp->errorCount = 0;
}

void powerUp(AvPort* rx) {
  AvCoreLog("---------------Rx %d Power Up------------", rx->number + 1);
  AvChip().rxHpdHigh(rx);
  rx->rxLink->hpdState = kHpdHigh;
  rx->rxLink->hold = 0;
}

void infoUpdate(AvPort* rx) {
  AvChip().rxReadTiming(rx);
  AvChip().rxReadColorDepth(rx);
}

// Forgets what the transmitters fed by this receiver were sent.
void clearDownstream(AvPort* rx) {
  AvPort* leaf = nullptr;
  // leaf is both the cursor and the result; null starts the walk and a non-zero return ends it.
  while (AvCoreNextVideoLeaf(rx, leaf, &leaf) == 0) {
    if (!AvIsTransmitter(leaf)) continue;
    leaf->video->infoFlags = 0;
    leaf->audio->changeFlags = 0;
    leaf->txLink->packetChecksum[0] = leaf->txLink->packetChecksum[1] = 0;
  }
}

// Keeps the hot-plug line low for at least 15 passes after every pull-down
// and raises it only once the input EDID is written.
void hpdManager(AvPort* rx) {
  AvRxLink& l = *rx->rxLink;
  // powerDown turns the toggle into kHpdLow with hold at 0, so this same call goes on to the hold
  // test and returns there. A later call that finds hold at 15 raises the line.
  if (l.hpdState == kHpdToggle) powerDown(rx);
  if (l.edidState != kEdidReady) {
    // Without a written EDID a high line would invite the source to read the RAM too early.
    if (l.hpdState == kHpdHigh) powerDown(rx);
    return;
  }
  if (l.hpdState != kHpdLow) return;
  if (l.hold < 15) return;
  powerUp(rx);
  l.edidState = kEdidReady;
}

// s refers to the port's own state byte. The link record is wiped first, then the port is reset
// and the line pulled low.
void resetToReset(AvPort* rx, uint8_t& s) {
  linkReset(rx);
  portReset(rx);
  powerDown(rx);
  s = PlugRxReset;
}

void plugRxMachine(AvPort* rx, bool disabled) {
  AvRxLink& l = *rx->rxLink;
  uint8_t& s = rx->states->plugRx;
  // Taken before any action, so the branches judge the link as it was at the start of the pass;
  // what hpdManager changes takes effect on the next one.
  const bool v5 = l.plus5v, edid = l.edidState == kEdidReady, clock = l.clock, locked = l.locked;
  const uint8_t hpd = l.hpdState;
  switch (s) {
    case PlugRxDefault:
      resetToReset(rx, s);
      break;
    case PlugRxDetect:
      // Without 5 V a disabled port takes the last branch instead and goes to PlugRxPullDownHpd.
      if (v5 && disabled) {
        resetToReset(rx, s);
      } else if (v5 && edid && hpd == kHpdHigh && clock) {
        s = PlugRxPlugged;
      } else if (v5 && edid) {
        // Stays in this state while hpdManager waits out the low time; the line must be high and
        // the clock present before the next step.
        hpdManager(rx);
      } else {
        powerDown(rx);
        s = PlugRxPullDownHpd;
      }
      break;
    case PlugRxInfoUpdate:
      if (clock) {
        l.inputActive = 1;
        // Reads the timing a second time, one pass after PlugRxReadTiming, so the record is fresh
        // when the port is declared stable.
        infoUpdate(rx);
        s = PlugRxStable;
      } else {
        hpdManager(rx);
        s = PlugRxDetect;
      }
      break;
    case PlugRxInputLock:
      if (disabled) {
        clearDownstream(rx);
        resetToReset(rx, s);
      } else if (!clock) {
        hpdManager(rx);
        s = PlugRxDetect;
      } else if (!locked) {
        // Lock was lost again, so the port goes back to waiting for it.
        s = PlugRxPlugged;
      } else if (!edid || hpd != kHpdHigh) {
        powerDown(rx);
        s = PlugRxPullDownHpd;
      } else {
        s = PlugRxReadTiming;
      }
      break;
    case PlugRxPlugged:
      if (!clock) {
        hpdManager(rx);
        s = PlugRxDetect;
      } else if (!edid || hpd != kHpdHigh) {
        powerDown(rx);
        s = PlugRxPullDownHpd;
      } else if (locked) {
        s = PlugRxInputLock;
      }
      break;
    case PlugRxPullDownHpd:
      if (v5 && edid) {
        hpdManager(rx);
        // The line may still be low here; PlugRxDetect keeps calling hpdManager until it is high.
        s = PlugRxDetect;
      } else if (l.edidState != kEdidReady) {
        // Event 12 writes the EDID and sets edidState to kEdidReady. Without 5 V the port then
        // stays here with the line low.
        AvCoreHandleEvent(rx, 12, nullptr, nullptr);
      }
      break;
    case PlugRxReadTiming:
      if (clock) {
        infoUpdate(rx);
        s = PlugRxInfoUpdate;
      } else {
        hpdManager(rx);
        s = PlugRxDetect;
      }
      break;
    case PlugRxReset:
      // Holds here while the port is disabled.
      if (!disabled) {
        powerDown(rx);
        s = PlugRxPullDownHpd;
      }
      break;
    case PlugRxStable:
      if (disabled) {
        clearDownstream(rx);
        l.inputActive = 0;
        // clearDownstream comes first, so the transmitters forget what they were sent before this
        // input is torn down.
        resetToReset(rx, s);
      } else if (edid && v5 && (hpd == kHpdLow || hpd == kHpdToggle)) {
        clearDownstream(rx);
        l.inputActive = 0;
        hpdManager(rx);
        s = PlugRxDetect;
      } else if (edid && v5 && clock) {
        // stays
      } else if (edid && v5) {
        l.inputActive = 0;
        hpdManager(rx);
        s = PlugRxDetect;
      } else {
        // Losing 5 V or the EDID also resets the port in the chip.
        clearDownstream(rx);
        portReset(rx);
        l.inputActive = 0;
        powerDown(rx);
        s = PlugRxPullDownHpd;
      }
      break;
    default:
      break;  // 0: not started
  }
}

void printPlugRx(AvPort* rx) {
  AvPortStates& st = *rx->states;
  // Everything below runs once per state change, not on every pass; the machine must therefore run
  // before its printer.
  if (st.plugRx == st.plugRxShown) return;
  st.plugRxShown = st.plugRx;
  logState(rx, nameOf(kPlugRxNames, st.plugRx));
  switch (st.plugRx) {
    case PlugRxDetect:
      // By the machine's own moves every way out of PlugRxStable leads back through PlugRxDetect,
      // so a false call separates two true ones.
      if (g_stableHook) g_stableHook(rx, false);
      break;
    case PlugRxInputLock:
      AvCoreHandleEvent(rx, 9, nullptr, nullptr);
      break;
    case PlugRxPullDownHpd:
      // This state is also entered with 5 V present, for example when the EDID is not ready, and
      // then event 8 is not raised.
      if (!rx->rxLink->plus5v) AvCoreHandleEvent(rx, 8, nullptr, nullptr);
      break;
    case PlugRxStable: {
      if (g_stableHook) g_stableHook(rx, true);
      const AvVideoInfo& v = *rx->video;
      AvCoreLog("Vic:%d", v.vic);
      AvCoreLog("Interlace:%d", v.interlace);
      AvCoreLog("Htotal:%d", v.hTotal);
      AvCoreLog("Hactive:%d", v.hActive);
      AvCoreLog("Hsync:%d", v.hSync);
      AvCoreLog("HBack:%d", v.hBack);
      AvCoreLog("Vtotal:%d", v.vTotal);
      AvCoreLog("Vactive:%d", v.vActive);
      AvCoreLog("Vsync:%d", v.vSync);
      AvCoreLog("VBack:%d", v.vBack);
      AvCoreLog("HPolarity:%d", v.hPolarity);
      AvCoreLog("VPolarity:%d", v.vPolarity);
      AvCoreLog("Resolution:%dx%dx%d", v.hActive, v.vActive, v.frameRate);
      AvCoreLog("TmdsFreq:%d", v.tmdsClock);
      break;
    }
    default:
      break;
  }
}

void receiverReset(AvPort* rx) {
  // Enables the port again, so a disabled mark lasts until rxMachine handles it. plugRxMachine
  // runs earlier in the pass and has already seen the mark.
  rx->disabled = 0;
  AvChip().rxEnablePort(rx);
  memset(rx->video, 0, sizeof *rx->video);
  memset(rx->audio, 0, sizeof *rx->audio);
  rx->rxHdcp->errorCount = 0;
  // AvUapiDownstreamHdcp counts the downstream engines afresh; until then the receiver reports
  // none.
  rx->rxHdcp->downstreamCount = 0;
  rx->rxHdcp->repeater = 0;
  AvCoreLog("Port %d: HDCP Reset to REC Mode", rx->number);
  AvChip().rxSetBcaps(rx);
  AvCoreHandleEvent(rx, 10, nullptr, nullptr);
}

void enablePacketCapture(AvPort* rx) {
  if (rx->disabled != -1) AvChip().rxEnablePacketCapture(rx);
}

// Follows the lock bit alone and does not look at the plug state. Packet capture is switched on at
// each entry into RxReceiving.
void rxMachine(AvPort* rx) {
  uint8_t& s = rx->states->rx;
  const bool locked = rx->rxLink->locked;
  const bool disabled = rx->disabled == -1;
  switch (s) {
    case RxDefault:
      receiverReset(rx);
      s = RxReset;
      break;
    case RxDetect:
      if (disabled) {
        receiverReset(rx);
        s = RxReset;
      } else if (!locked && rx->rxLink->freeRun) {
        s = RxFreerun;
      } else if (locked) {
        enablePacketCapture(rx);
        s = RxReceiving;
      }
      break;
    case RxFreerun:
      if (disabled) {
        receiverReset(rx);
        s = RxReset;
      } else if (locked) {
        enablePacketCapture(rx);
        s = RxReceiving;
      }
      break;
    case RxReceiving:
      if (disabled) {
        receiverReset(rx);
        s = RxReset;
      } else if (locked) {
        // Interrupts are handled only while receiving with lock.
        AvChip().rxInterrupts(rx);
      } else {
        s = RxFreerun;
      }
      break;
    case RxReset:
      // The states that find the port disabled call receiverReset, which enables it, so this
      // normally leaves on the next pass.
      if (!disabled) s = RxDetect;
      break;
    default:
      break;
  }
}

void printRx(AvPort* rx) {
  AvPortStates& st = *rx->states;
  if (st.rx == st.rxShown) return;
  st.rxShown = st.rx;
  logState(rx, nameOf(kRxNames, st.rx));
}

void rxHdcpFlow(AvPort* rx) {
  // With HDCP off the downstream ciphers are not updated from here either.
  if (rx->rxHdcp->capMode == 0) return;
  AvRxLink& l = *rx->rxLink;
  if (AvChip().rxHdcpStatus(rx)) AvCoreHandleEvent(rx, l.encrypted ? 2 : 3, nullptr, nullptr);
  // The count rises only when the three conditions before it hold, so ten such passes trigger the
  // pulse. They need not be consecutive, as a good pass does not clear the count; powerDown does.
  if (l.encrypted && l.eqSettled && !l.locked && ++rx->rxHdcp->errorCount >= 10) {
    l.hpdState = kHpdToggle;  // a hot-plug pulse makes the source authenticate afresh
    rx->rxHdcp->errorCount = 0;
  }
  AvUapiDownstreamHdcp(rx);
}

// ---- transmitter actions ----

void txReset(AvPort* tx) {
  const uint8_t hdmiMode = tx->txLink->hdmiMode;  // the mode is a setting, not link state
  memset(tx->txHdcp, 0, sizeof *tx->txHdcp);
  memset(tx->txLink, 0, sizeof *tx->txLink);
  tx->txLink->hdmiMode = hdmiMode;
  // Zeroed flags and checksums make the transmitter start without memory of packets it sent
  // before.
  tx->video->infoFlags = 0;
  tx->audio->changeFlags = 0;
  AvCoreHandleEvent(tx, 11, nullptr, nullptr);
  AvChip().txReset(tx);
  // Muted until plugTxMachine lifts the mute on its way into PlugTxStable.
  if (tx->txLink->hdmiMode) AvChip().txSetAvMute(tx, 1);
}

void enableCore(AvPort* tx) {
  AvChip().txEnableCore(tx);
  AvPort* src = nullptr;
  // The polarity is copied only from a locked source; otherwise the transmitter keeps the one it
  // has.
  if (AvCoreVideoRoot(tx, &src) == 0 && src->rxLink && src->rxLink->locked) {
    tx->video->hPolarity = src->video->hPolarity;
    tx->video->vPolarity = src->video->vPolarity;
    AvChip().txSetSyncPolarity(tx);
  }
}

void defaultEdid(AvPort* tx) {
  AvCoreHandleEvent(tx, 13, nullptr, nullptr);
  tx->txLink->hdmiMode = 1;
  AvChip().txSetHdmiMode(tx);
}

void propagate(AvPort* tx) {
  AvChip().txPropagate(tx);
  // Stops at 51, which keeps the byte from wrapping while still passing the thresholds of 5 and 50
  // used elsewhere.
  if (tx->txLink->passCount < 51) ++tx->txLink->passCount;
}

void clearLink(AvPort* tx) {
  tx->video->infoFlags = 0;
  tx->audio->changeFlags = 0;
  // Zero makes AvUapiTxPass raise event 7 again once video returns.
  tx->txLink->passCount = 0;
  AvChip().txClearLink(tx);
}

void plugTxMachine(AvPort* tx) {
  AvTxLink& l = *tx->txLink;
  uint8_t& s = tx->states->plugTx;
  const AvChipOps& chip = AvChip();
  switch (s) {
    case PlugTxDefault:
      txReset(tx);
      s = PlugTxReset;
      break;
    case PlugTxReset:
      l.antiDither = 1;
      s = PlugTxHpdAntiDither;
      break;
    case PlugTxHpdAntiDither:
      if (l.antiDither) {
        enableCore(tx);
        s = PlugTxEnableTxCore;
      }
      break;
    case PlugTxEnableTxCore:
      s = PlugTxEdid;
      break;
    case PlugTxEdid:
      // Waits here; nothing in this machine sets edidState, so it has to come from a poll or an
      // event.
      if (l.edidState == 0) break;
      // Tested before the failure code, so a failed read does not matter when the default EDID is
      // in use.
      if (l.useDefaultEdid) {
        defaultEdid(tx);
        s = PlugTxDefaultEdid;
      } else if (l.edidState == 2) {
        AvCoreHandleEvent(tx, 14, nullptr, nullptr);
        s = PlugTxEdidError;
      } else {
        s = PlugTxEdidManage;
      }
      break;
    case PlugTxDefaultEdid:
      s = PlugTxEdidManage;
      break;
    case PlugTxEdidManage:
      // Without the default EDID a sink reader would run here; outputs
      // always use the default one.
      if (l.videoValid && l.edidState == kEdidReady) s = PlugTxTransmitVideo;
      break;
    case PlugTxTransmitVideo:
      // Five passes of propagate bring the count from 0 to 5, and the sixth leaves. That pass does
      // not look at videoValid; the next state does.
      if (l.passCount > 4) {
        if (tx->txHdcp->engineActive) {
          // The mute stays on until the sink is authenticated.
          s = PlugTxHdcp;
        } else {
          chip.txSetAvMute(tx, 0);
          s = PlugTxStable;
        }
      } else if (l.videoValid) {
        propagate(tx);
      } else {
        clearLink(tx);
        s = PlugTxVideoUnlocked;
      }
      break;
    case PlugTxHdcp:
      if (tx->txHdcp->authenticated) {
        chip.txSetAvMute(tx, 0);
        s = PlugTxStable;
      } else if (l.videoValid) {
        chip.txHdcpCheck(tx);
      } else {
        clearLink(tx);
        s = PlugTxVideoUnlocked;
      }
      break;
    case PlugTxStable:
      if (l.videoValid) {
        // Goes on counting here, which is how passCount reaches the 50 that AvUapiDownstreamHdcp
        // waits for.
        propagate(tx);
        chip.txHdcpCheck(tx);
      } else {
        clearLink(tx);
        s = PlugTxVideoUnlocked;
      }
      break;
    case PlugTxVideoUnlocked:
      if (l.videoValid) {
        // Run again because the returning source may use other sync polarities.
        enableCore(tx);
        s = PlugTxTransmitVideo;
      }
      break;
    default:
      break;  // PlugTxEdidError stays; 0 not started
  }
}

void printPlugTx(AvPort* tx) {
  AvPortStates& st = *tx->states;
  if (st.plugTx == st.plugTxShown) return;
  st.plugTxShown = st.plugTx;
  logState(tx, nameOf(kPlugTxNames, st.plugTx));
}

}  // namespace

const char* AvUapiPlugRxName(uint8_t state) { return nameOf(kPlugRxNames, state); }
const char* AvUapiRxName(uint8_t state) { return nameOf(kRxNames, state); }
const char* AvUapiPlugTxName(uint8_t state) { return nameOf(kPlugTxNames, state); }

void AvUapiSetStableHook(AvStableHook hook) { g_stableHook = hook; }

void AvUapiPortReset(AvPort* rx) { portReset(rx); }
void AvUapiPowerDown(AvPort* rx) { powerDown(rx); }

void AvUapiRxPass(AvPort* rx) {
  const bool disabled = rx->disabled == -1;
  // PlugRxReadTiming and PlugRxInfoUpdate are not polled, so they act on the clock and lock seen
  // by the last poll before them.
  switch (rx->states->plugRx) {
    case PlugRxDetect:
    case PlugRxInputLock:
    case PlugRxPlugged:
    case PlugRxPullDownHpd:
    case PlugRxReset:
    case PlugRxStable:
      AvChip().rxStatusPoll(rx);
      break;
    default:
      break;
  }
  // Must come before rxMachine, whose receiverReset would clear the disabled mark.
  plugRxMachine(rx, disabled);
  printPlugRx(rx);
  rxMachine(rx);
  printRx(rx);
  rxHdcpFlow(rx);
}

void AvUapiTxPass(AvPort* tx) {
  const AvChipOps& chip = AvChip();
  switch (tx->states->plugTx) {
    case 0:
    case PlugTxDefault:
    case PlugTxDefaultEdid:
      break;
    case PlugTxEnableTxCore:
      // Event 6 comes before the poll and is raised once per entry, since this state lasts one
      // pass.
      AvCoreHandleEvent(tx, 6, nullptr, nullptr);
      chip.txStatusPoll(tx);
      break;
    case PlugTxTransmitVideo:
      // A zero count marks the first pass of a transmission; with valid video propagate raises it
      // later in the same pass.
      if (tx->txLink->passCount == 0) AvCoreHandleEvent(tx, 7, nullptr, nullptr);
      chip.txStatusPoll(tx);
      chip.txHdcpStatus(tx);
      break;
    case PlugTxHdcp:
    case PlugTxStable:
      chip.txStatusPoll(tx);
      chip.txHdcpStatus(tx);
      break;
    default:
      chip.txStatusPoll(tx);
      break;
  }
  plugTxMachine(tx);
  if (tx->type == AvPortType::HdmiTx) printPlugTx(tx);
}

// Walks the video leaves twice: first to count the transmitters with an active engine, then to set
// each one's cipher from the source's encryption.
void AvUapiDownstreamHdcp(AvPort* source) {
  const bool encrypted = source->rxLink && source->rxLink->encrypted;
  uint8_t active = 0;
  AvPort* leaf = nullptr;
  while (AvCoreNextVideoLeaf(source, leaf, &leaf) == 0)
    if (AvIsTransmitter(leaf) && leaf->txHdcp->engineActive) ++active;
  if (source->rxHdcp) source->rxHdcp->downstreamCount = active;

  // A source that is not a receiver has no plug state to wait for and counts as stable.
  const bool sourceStable = AvIsReceiver(source) ? source->states->plugRx == PlugRxStable : true;
  leaf = nullptr;
  while (AvCoreNextVideoLeaf(source, leaf, &leaf) == 0) {
    if (!AvIsTransmitter(leaf)) continue;
    // When the source is encrypted but one of the other conditions fails, no branch applies and
    // the cipher stays as it was.
    if (encrypted && sourceStable && leaf->states->plugTx == PlugTxStable && leaf->txLink->passCount >= 50) {
      AvChip().txSetCipher(leaf, 1);
    } else if (!encrypted && leaf->txLink->hdmiMode) {
      if (leaf->txHdcp->engineActive) AvChip().txSetCipher(leaf, 0);
    } else if (!encrypted && leaf->video->dviAvMuteRequest) {
      // Cleared before sending, so one request causes one resend. This branch serves outputs in
      // DVI mode.
      leaf->video->dviAvMuteRequest = 0;
      AvChip().txResendControl(leaf);
    }
  }
}
