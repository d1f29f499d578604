// Changes other clients of the switcher make, from the copies of its answers
// to them that controld sends this program. The answer to a set carries the
// value read back after the change: it goes to the handlers of this
// program's own answers, so the screens follow it as they follow their own
// requests. A set answered by its echo carries the value asked for, which is
// then the switcher's: it goes as the answer of the matching read. A block
// written, or a window field set, is answered without the state it changed:
// that state is asked for again, so the screens follow it and this
// program's next change starts from it. Reads by other clients change
// nothing; controld's own notice of an input's new format (0x73 sub 1) is
// such an answer too.
#include "device_model.h"
#include "panelcore_link.h"
#include "reply_routes.h"
#include "uiproc_enum.h"

namespace panelcore {
namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kHdmiInputs = 4;
constexpr int kFirstPictureLayer = 10;  // the logo's record; the overlay's and the background's follow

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
    {0x73, 0x01},                              // an input's format (also controld's notice)
};

struct Echoed {
  int command;
  int subCommand;
  int readSubCommand;
};

// Sets answered by their echo, and the read whose answer has the same bytes.
constexpr Echoed kEchoed[] = {
    {0x81, 0x40, 0x41},  // the Bluetooth module's switch
    {0x8E, 0x02, 0x03},  // DHCP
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

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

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
  vesk().getDskPara(kTimeoutMs);
  emitAttached("CUiInputSet_VESK_Desktop", "sigUpdateSelectLayerIndex", Q_ARG(int, UiprocEnum::E_LAYER_LAYERB));
}

void inputPropertyChanged(int input) {
  if (input < 0 || input >= kHdmiInputs) return;
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  model.timeoutMs = kTimeoutMs;
  vesk().getInputSource(input, kTimeoutMs);
  vesk().getInProperty(input, model);
}

// 0x75's window fields of a preset layer: crop and window set and applied
// (4-18), or set only (36-50).
bool layerWindowField(int sub) { return sub % 2 == 0 && ((sub >= 4 && sub <= 18) || (sub >= 36 && sub <= 50)); }

// 0x92: a preset picture's position set (low nibble 4; d0 0 and 1 are the
// preset channel's X and Y); its record's number, or -1.
int picturePositionRecord(int sub, int d0) {
  const int kind = sub >> 4;
  if ((sub & 0x0F) != 4 || kind < 3 || kind > 5 || d0 > 1) return -1;
  return kFirstPictureLayer + kind - 3;
}

}  // namespace

void routeOtherClientChange(int command, int sub, int d0, int d1, int d2) {
  for (const Set& s : kAnsweredWithTheValue) {
    if (s.command != command || s.subCommand != sub) continue;
    keepTransition(command, sub, d0, d1);
    routeReply(answer(command, sub, d0, d1, d2));
    return;
  }
  for (const Echoed& e : kEchoed) {
    if (e.command != command || e.subCommand != sub) continue;
    routeReply(answer(command, e.readSubCommand, d0, d1, d2));
    return;
  }
  const bool negative = sub == 0xFF && d0 == 0xFF && d1 == 0xFF && d2 == 0xFF;
  if (negative) return;
  if (command == 0x84 || command == 0x88 || command == 0x8C) {
    // Mask, address, gateway: the address fills the sub-command and the data.
    routeReply(answer(command, sub, d0, d1, d2));
  } else if (command == 0x76 && sub == 0x02) {
    // The same transition time as 0x78's, in d1 and d2.
    keepTransition(0x78, 0x0A, d1, d2);
    routeReply(answer(0x78, 0x0B, d1, d2, 0));
  } else if ((command == 0xF0 && (sub == 0x15 || sub == 0x16)) || (command == 0x69 && sub == 0x34)) {
    keyChanged();
  } else if ((command == 0xF0 && sub == 0x01 && d0 <= 1) || (command == 0x75 && d0 <= 1 && layerWindowField(sub))) {
    vesk().getLayerPara(kTimeoutMs, d0);
  } else if (command == 0x92 && picturePositionRecord(sub, d0) >= 0) {
    vesk().getLayerPara(kTimeoutMs, picturePositionRecord(sub, d0));
  } else if (command == 0xF0 && sub == 0x1C && d0 == 0) {
    vesk().getLayerPara(kTimeoutMs, kFirstPictureLayer + 2);  // the background's window and switch
  } else if (command == 0xF0 && sub == 0x09) {
    inputPropertyChanged(d0 % 16);
  } else if (command == 0xF0 && sub == 0x51) {
    vesk().getVFASceneInfo(kTimeoutMs);
  } else if (command == 0xF0 && sub == 0x80) {
    // The effect board's item: its type in the selector's high nibble, its page in the low one.
    vesk().getAudioEffectParams(d0 & 0x0F, d0 >> 4, kTimeoutMs);
  }
}

}  // namespace panelcore
