// Replies of the picture layers (0x92 style, on/off and position; 0xF1 0x01
// records of layers 10-12) as the signals of the media library's slot page.
#include <QVariantMap>

#include "layer_records.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "reply_routes.h"
#include "uiproc_enum.h"

namespace panelcore {
namespace {

constexpr int kPictureLayerBytes = 20;

void emitOnAttached(const char* type, const char* signal, const QVariantList& args) {
  for (QObject* object : PanelcoreLink::instance().attachedObjects(type))
    PanelcoreProbe::emitOn(object, QLatin1String(signal), args);
}

void logoSignal(const char* signal, const QVariantList& args) {
  emitOnAttached("UiprocLogoSet_VESK_Desktop", signal, args);
}

int le16(const QByteArray& bytes, int at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; }

// 0x92: the high nibble of the sub-command names the kind (3 logo, 4 overlay,
// 5 background), the low one the operation.
bool pictureReply(const model_Protocoldata& r) {
  const int kindNibble = r.subCommand >> 4, op = r.subCommand & 0x0F;
  if (kindNibble < 3 || kindNibble > 5) return false;
  const int kind = kindNibble == 3   ? UiprocEnum::E_METERIAL_LOGO
                   : kindNibble == 4 ? UiprocEnum::E_METERIAL_STILL
                                     : UiprocEnum::E_METERIAL_BG;
  const int layer = kindNibble == 3   ? UiprocEnum::E_LAYER_LOGO
                    : kindNibble == 4 ? UiprocEnum::E_LAYER_STILL
                                      : UiprocEnum::E_LAYER_BG;
  if (r.param1 != 0 && op != 4 && op != 5) return true;  // the programme channel's: not shown
  switch (op) {
    case 0:
      logoSignal("uiSetStyleFinish", {kind, r.param2});
      break;
    case 1: {
      const char* signal = kindNibble == 3 ? "uiChangeStyle" : kindNibble == 4 ? "uiStillStyle" : "uiBackgroundStyle";
      logoSignal(signal, {r.param2});
      break;
    }
    case 3:
      if (kindNibble == 5)
        logoSignal("uiBackgroundChangeOnoff", {layer, r.param2 != 0});
      else
        logoSignal("uiChangeOnoff", {layer, r.param2 != 0});
      break;
    case 4:
    case 5:
      if (kindNibble == 5 || r.param1 > 1) break;  // channel 0 only; no screen shows the background's position
      logoSignal(r.param1 == 0 ? "uiChangeX" : "uiChangeY", {r.param2 | r.param3 << 8});
      break;
    default:
      break;
  }
  return true;
}

// The window counts a layer's picture slots from 0 (F1 shows slot 0); the
// switcher's picture index names the user's slots 1-8, and its index 0 is
// none of them (-1: no F key is the layer's).
int windowSlot(uint8_t pictureIndex) { return int(pictureIndex) - 1; }

// 0xF1 0x01 for layers 10 (logo), 11 (overlay), 12 (background).
bool pictureLayerRecord(const model_Protocoldata& r) {
  if (r.param1 < 10 || r.param1 > 12 || r.payload.size() < kPictureLayerBytes) return false;
  const QByteArray& b = r.payload;
  const QVariantMap record{{"cropX", 0},
                           {"cropY", 0},
                           {"cropW", le16(b, 4)},
                           {"cropH", le16(b, 6)},
                           {"scaleX", le16(b, 8)},
                           {"scaleY", le16(b, 10)},
                           {"scaleW", le16(b, 12)},
                           {"scaleH", le16(b, 14)},
                           {"selIndex", windowSlot(uint8_t(b[18]))},
                           {"onOff", uint8_t(b[19])}};
  const int layer = r.param1 == 10   ? UiprocEnum::E_LAYER_LOGO
                    : r.param1 == 11 ? UiprocEnum::E_LAYER_STILL
                                     : UiprocEnum::E_LAYER_BG;
  keepLayerRecord(layer, record);
  emitOnAttached("UiprocScene", "sigLayerInfo", {layer, QVariant(record)});
  return true;
}

}  // namespace

bool routeMediaReply(const model_Protocoldata& reply) {
  if (reply.command == 0x92) return pictureReply(reply);
  if (reply.command == 0xF1 && reply.subCommand == 0x01) return pictureLayerRecord(reply);
  return false;
}

}  // namespace panelcore
