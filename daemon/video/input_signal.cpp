// Timing records of the signal ports, formats applied to inputs, and the
// signal-change detector with its hot-plug timers.
#include "input_signal.h"

#include <cstdio>

#include "hdmichip/gsv.h"
#include "layers.h"
#include "settings.h"
#include "systick.h"
#include "timer.h"

namespace {

constexpr int kInputs = 5;
// Counted from Input_InitStates; until it has passed, no port in kStart is measured or given a
// format by the detector.
constexpr uint32_t kStartHoldMs = 10000;
constexpr uint32_t kHotPlugDelayMs = 5000;
constexpr int kHotPlugPorts = 4;  // the receiver of input 4 never gets a pulse
// Differs from the 0 that Input_GetColourCode gives for ports without a colour reading, so such a
// port passes through kColourSettle the first time and kSignalSettle afterwards.
constexpr uint8_t kNoColourCode = 255;
constexpr uint16_t kCropResetWidth = 4096, kCropResetHeight = 2160;

// A new signal runs kWaiting, kDebounce, kSettle, one of the settle states, kApply, kSteady. A
// loss leads through kLost back to kWaiting. A format change seen in kSteady goes straight to
// kApply. Each pass makes at most one transition per input.
enum State : uint8_t {
  kStart = 0,
  kCheck = 1,
  kLost = 2,
  kSettle = 3,
  kWaiting = 4,
  kSteady = 5,
  kDebounce = 6,
  kApply = 7,
  kColourSettle = 8,
  kSignalSettle = 9,
  kSdiSettle = 10,
};

// Kept per signal port, not per input. One tick serves all the waits, so a state that starts a new
// wait has to restart it first. loggedState is the state last printed.
struct InputSignalState {
  uint8_t port;
  uint8_t state;
  uint8_t loggedState;
  uint8_t colourCode;
  uint32_t tick;
  uint16_t dwellMs[3];  // debounce, format change, HDMI settle
};
constexpr int kDebounceDwell = 0, kChangeDwell = 1, kSettleDwell = 2;

InputSignalState g_ports[kSignalPorts];

bool isSdi(int port) { return port >= kHdmiPorts; }
bool elapsed(const InputSignalState& r, int dwell) { return isSysTickTimeout(r.tick, r.dwellMs[dwell]); }
void restartTick(InputSignalState& r) { r.tick = GetSysTick(); }

// One deferred call per HDMI port: a callback is its own timer key.
template <int P>
void hotPlugPulse() {
  HdmiChip_Accessors()->request_rx_hpd_toggle(uint8_t(P));
}
constexpr TimerCallback kHotPlug[kHdmiPorts] = {hotPlugPulse<0>, hotPlugPulse<1>, hotPlugPulse<2>, hotPlugPulse<3>,
                                                hotPlugPulse<4>};

// The range check lets callers pass any port; those without a hot-plug pulse are ignored.
void armHotPlug(int port) {
  if (port >= 0 && port < kHotPlugPorts) Timer_Start(kHotPlug[port], kHotPlugDelayMs);
}
void cancelHotPlug(int port) {
  if (port >= 0 && port < kHotPlugPorts) Timer_Stop(kHotPlug[port]);
}

// Compares the live format with the one in the stored timing record, so a record changed elsewhere
// is noticed too. Only a loss from the steady state arms the hot-plug pulse; a signal that
// vanishes while still settling does not.
void checkSteady(const UserSetting& u, int p, InputSignalState& r) {
  const VideoFormatIndex current = Input_GetMeasuredFormat(p);
  if (current == u.inputTiming[p].formatIndex) return;
  if (current == kFormatNoInput) {
    armHotPlug(p);
    r.state = kLost;
  } else {
    restartTick(r);
    r.state = kApply;
  }
}

// One step of input n's port. Only the states that look at the port read it,
// so a steady HDMI input costs one accessor call and a steady SDI input one
// status read.
void step(const UserSetting& u, int n, int p, InputSignalState& r) {
  switch (r.state) {
    case kStart:
      // The record is set to no input before the first look at the port, so the first format found
      // goes through the normal settling path.
      if (!isSysTickTimeout(r.tick, kStartHoldMs)) return;
      restartTick(r);
      Input_SetFormat(n, kFormatNoInput);
      r.state = kCheck;
      return;
    case kCheck:
      if (Input_GetMeasuredFormat(p) == kFormatNoInput) {
        r.state = kLost;
      } else {
        restartTick(r);
        r.state = kSettle;
      }
      return;
    // Runs for one pass to store the no-input record. An armed hot-plug timer keeps running from
    // here on.
    case kLost:
      Input_SetFormat(n, kFormatNoInput);
      r.state = kWaiting;
      return;
    case kSettle: {
      if (Input_GetMeasuredFormat(p) == kFormatNoInput) {
        r.state = kLost;
        return;
      }
      // Starts the settle time for HDMI.
      restartTick(r);
      if (isSdi(p)) {
        r.state = kSdiSettle;
        return;
      }
      // The signal is back, so a pulse still pending from the loss would only disturb it.
      cancelHotPlug(p);
      const uint8_t colour = Input_GetColourCode(p);
      // Both outcomes wait for the same settle time; the choice shows only in the logged state,
      // while the new code is remembered for the next comparison.
      if (colour == r.colourCode) {
        r.state = kSignalSettle;
      } else {
        r.colourCode = colour;
        r.state = kColourSettle;
      }
      return;
    }
    case kWaiting:
      if (Input_GetMeasuredFormat(p) != kFormatNoInput) {
        restartTick(r);
        r.state = kDebounce;
      }
      return;
    case kSteady:
      checkSteady(u, p, r);
      return;
    case kDebounce:
      // The signal must be present at each look until 20 ms have passed. The format may change
      // meanwhile, because it is measured again before it is applied.
      if (Input_GetMeasuredFormat(p) == kFormatNoInput)
        r.state = kLost;
      else if (elapsed(r, kDebounceDwell))
        r.state = kSettle;
      return;
    case kApply: {
      // Measured afresh, so what gets applied is the format present now, not the one that started
      // the change. After a settle state the tick is already 2000 ms old and the 50 ms condition
      // holds at once; coming from kSteady it is a real wait.
      const VideoFormatIndex current = Input_GetMeasuredFormat(p);
      if (current == kFormatNoInput) {
        r.state = kLost;
      } else if (isSdi(p) || elapsed(r, kChangeDwell)) {
        Input_SetFormat(n, current);
        r.state = kSteady;
      }
      return;
    }
    case kColourSettle:
    case kSignalSettle:
      if (elapsed(r, kSettleDwell)) r.state = kApply;
      return;
    case kSdiSettle:
      r.state = kApply;
      return;
    default:
      // An unknown state value starts over; the hold is still measured from the old tick.
      r.state = kStart;
      return;
  }
}

}  // namespace

// These getters give the stored record, not a live measurement, and 0 for a port outside 0-15.
uint16_t GetInputWidth(int port) { return port >= 0 && port < 16 ? GetUserSetting()->inputTiming[port].hActive : 0; }
uint16_t GetInputHeight(int port) {
  return port >= 0 && port < 16 ? GetUserSetting()->inputTiming[port].vActiveField : 0;
}
uint8_t GetInputFrameRate(int port) { return port >= 0 && port < 16 ? GetUserSetting()->inputTiming[port].rate : 0; }

void Input_FillTiming(int port, VideoFormatIndex format) {
  if (port < 0 || port >= kSignalPorts) return;
  TimingRecord& t = GetUserSetting()->inputTiming[port];
  // Cleared first, so nothing of the previous format survives and a port without input reads as
  // size 0 x 0.
  t = TimingRecord{};
  t.formatIndex = format;
  if (format == kFormatNoInput) return;
  if (format == kFormatUndefined && !isSdi(port)) {
    // No table row matches: the receiver's own measurement. The table's
    // fallback for 126 (1024x768) would place the input at a size it does
    // not have, so every HDMI receiver, input 4's included, is measured.
    const HdmiChipAccessors* chip = HdmiChip_Accessors();
    const uint8_t c = uint8_t(port);
    t.hTotal = chip->rx_htotal(c);
    t.vTotal = chip->rx_vtotal(c);
    t.hActive = chip->rx_hactive(c);
    t.vActiveField = chip->rx_vactive(c);
    t.syncPolarity = chip->rx_sync_polarity(c);
    t.rate = uint8_t(chip->rx_frame_rate(c));
    return;
  }
  UserSetting_SetInputTiming(port, format);
}

void Input_ResetAllFormats(void) {
  for (int p = 0; p < kSignalPorts; ++p) Input_FillTiming(p, kFormatNoInput);
}

void Input_SetFormat(int n, VideoFormatIndex format) {
  if (n < 0 || n >= kInputs) return;
  // The record is filled before the size is asked for, so that the comparison below concerns the
  // new format.
  Input_FillTiming(Input_GetSignalPort(n), format);
  const uint16_t w = Input_GetWidth(n), h = Input_GetHeight(n);
  InputCropSnapshot& seen = GetViewSetting()->inputCropSnapshot[n];
  // Loss of signal or a zero size leaves both the snapshot and the crop alone. A 1920x1080 source
  // that is unplugged and returns at the same size therefore keeps its crop, while a return at
  // 1280x720 resets it.
  if (format != kFormatNoInput && w && h && (w != seen.measuredWidth || h != seen.measuredHeight)) {
    // A new picture size: the crop made for the old one no longer fits.
    seen.measuredWidth = w;
    seen.measuredHeight = h;
    InputCfg& cfg = GetUserSetting()->inputCfg[n];
    cfg.cropX = cfg.cropY = 0;
    cfg.cropWidth = kCropResetWidth;
    cfg.cropHeight = kCropResetHeight;
  }
  resetInputFormat(n);
}

VideoFormatIndex Input_GetMeasuredFormat(int port) {
  if (port >= 0 && port < kHdmiPorts) return HdmiChip_Accessors()->rx_format_code(uint8_t(port));
  // SDI ports follow the HDMI ports, so their own numbering starts again from 0.
  return SDI_GetInputFormat(port - kHdmiPorts);
}

uint8_t Input_GetColourCode(int port) {
  return port >= 0 && port < kHotPlugPorts ? HdmiChip_Accessors()->rx_y1y0(uint8_t(port)) : 0;
}

void RefreshWindowInputFormat(int n) {
  if (n < 0 || n >= kInputs) return;
  const int p = Input_GetSignalPort(n);
  const VideoFormatIndex format = Input_GetMeasuredFormat(p);
  Input_SetFormat(n, format);
  // The format has been applied without any waiting, so the detector is moved to the matching
  // resting state. Otherwise it would carry on with an unfinished wait and apply the format again.
  g_ports[p].state = format == kFormatNoInput ? kWaiting : kSteady;
}

// Has to run before the first Input_CheckSignalChange: until then all the dwell times are zero and
// the start hold has no proper starting tick.
void Input_InitStates(void) {
  const uint32_t now = GetSysTick();
  for (int p = 0; p < kSignalPorts; ++p) {
    InputSignalState& r = g_ports[p];
    r.port = uint8_t(p);
    r.state = r.loggedState = kStart;
    r.colourCode = kNoColourCode;
    r.tick = now;
    r.dwellMs[kDebounceDwell] = 20;
    r.dwellMs[kChangeDwell] = 50;
    r.dwellMs[kSettleDwell] = 2000;
  }
}

void Input_CheckSignalChange(void) {
  // Every idle main-loop pass: the settings are reached once, not per input.
  const UserSetting& u = *GetUserSetting();
  for (int n = 0; n < kInputs; ++n) {
    // The port is looked up on every pass, so an input switched to another port continues with
    // that port's state.
    const int p = Input_PortOf(u, n);
    InputSignalState& r = g_ports[p];
    if (r.state == kSteady && r.loggedState == kSteady) {  // nearly every pass of every input
      checkSteady(u, p, r);
      continue;
    }
    // Prints each newly entered state once, before its step runs. The shortcut above also requires
    // loggedState to be steady, so that the arrival in kSteady is still printed.
    if (r.state != r.loggedState) {
      printf("\r\n----Signal Change port=%d,format_temp=%d,format_bak=%d,inputState=%d\r\n", p,
             Input_GetMeasuredFormat(p), u.inputTiming[p].formatIndex, r.state);
      r.loggedState = r.state;
    }
    step(u, n, p, r);
  }
}
