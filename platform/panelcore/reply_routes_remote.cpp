// Changes other clients of the switcher make, from the copies of its answers
// to them that controld sends this program. The answer to a set carries the
// value read back after the change: it goes to the handlers of this
// program's own answers, so the screens follow it as they follow their own
// requests. A block written is answered with its length only: the state it
// changed is asked for again. Reads by other clients change nothing.
#include "device_model.h"
#include "panelcore_link.h"
#include "reply_routes.h"
#include "uiproc_enum.h"

namespace panelcore {
namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kHdmiInputs = 4;

struct Set {
  int command;
  int subCommand;
};

// Sets whose answer is the value read back, as this program's own answers are.
constexpr Set kAnsweredWithTheValue[] = {
    {0x78, 0x06}, {0x78, 0x0A}, {0x78, 0x12},  // transition effect, time, work mode
    {0x81, 0x04}, {0x81, 0x08}, {0x81, 0x0C},  // channel on, AFV, mix
    {0x81, 0x0E}, {0x81, 0x12}, {0x81, 0x2E},  // volume, delay, delay source
    {0x81, 0x30}, {0x81, 0x32}, {0x81, 0x34},  // analogue type and gain, bar 4
    {0x81, 0x5C}, {0x81, 0x5E},                // noise reduction switch and level
    {0x86, 0x0A},                              // HDMI or DVI
    {0x8B, 0x30}, {0x8B, 0x32},                // view loop switch and time
    {0x73, 0x18},                              // input connector
};

model_Protocoldata answer(int command, int sub, int d0, int d1, int d2) {
  model_Protocoldata r;
  r.command = command;
  r.subCommand = sub;
  r.param1 = d0;
  r.param2 = d1;
  r.param3 = d2;
  return r;
}

// The window brings back the transition it has configured when the switcher
// reports another one; a client's choice is the configured one from now on,
// as the web page's is.
void keepTransition(int command, int sub, int d0, int d1) {
  if (command == 0x78 && sub == 0x12) store("effectMode", d0);
  if (command == 0x78 && sub == 0x0A) store("effectTime", ((d0 | d1 << 8) + 50) / 100);
}

// The keyer (chroma key or downstream key) switched: the switcher puts
// layer B on as the PIP layer for it and back when it goes off, so the
// layers are read again as for a PIP layer another client set; the key
// itself is asked for.
void keyChanged() {
  PanelcoreLink::instance().vesk().getDskPara(kTimeoutMs);
  emitAttached("CUiInputSet_VESK_Desktop", "sigUpdateSelectLayerIndex", Q_ARG(int, UiprocEnum::E_LAYER_LAYERB));
}

void inputPropertyChanged(int input) {
  if (input < 0 || input >= kHdmiInputs) return;
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  model.timeoutMs = kTimeoutMs;
  PanelcoreLink::instance().vesk().getInputSource(input, kTimeoutMs);
  PanelcoreLink::instance().vesk().getInProperty(input, model);
}

}  // namespace

void routeOtherClientChange(int command, int sub, int d0, int d1, int d2) {
  for (const Set& s : kAnsweredWithTheValue) {
    if (s.command != command || s.subCommand != sub) continue;
    keepTransition(command, sub, d0, d1);
    routeReply(answer(command, sub, d0, d1, d2));
    return;
  }
  if (command == 0x76 && sub == 0x02) {
    // The same transition time as 0x78's, in d1 and d2.
    keepTransition(0x78, 0x0A, d1, d2);
    routeReply(answer(0x78, 0x0B, d1, d2, 0));
  } else if ((command == 0xF0 && (sub == 0x15 || sub == 0x16)) || (command == 0x69 && sub == 0x34)) {
    keyChanged();
  } else if (command == 0xF0 && sub == 0x09) {
    inputPropertyChanged(d0 % 16);
  } else if (command == 0xF0 && sub == 0x51) {
    PanelcoreLink::instance().vesk().getVFASceneInfo(kTimeoutMs);
  }
}

}  // namespace panelcore
