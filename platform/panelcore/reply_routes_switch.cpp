// The switcher's reports on layers A and B and on views that the window
// follows: a PIP model set (0x75 sub 30), a preset source set (sub 2), a
// layer switched on or off (sub 28), the PIP layer set (sub 26), a take (sub
// 66, or 0x78 sub 0, also the notice of one the panel drove), a layer window
// set (0xF0 sub 1) and a view loaded (0x68 sub 24). They come as the answers
// to this program's requests and as the copies controld sends of other
// clients' answers; a change another client made is one the screens did not
// ask for, so the selected layer and a loaded view are reported only then.
// Another client setting a preset picture layer's picture or switching it
// (0x92) selects that layer as the PIP layer set selects A or B.
#include <QRegularExpression>

#include "layer_records.h"
#include "output_formats.h"
#include "reply_routes.h"
#include "uiproc_enum.h"

namespace panelcore {
namespace {

constexpr const char* kSwitch = "CUiSwitchSet_VESK_Desktop";
constexpr int kPipModelSet = 0x1E;
constexpr int kSourceSet = 0x02;
constexpr int kLayerOnOffSet = 0x1C;
constexpr int kPipLayerSet = 0x1A;
constexpr int kTake = 0x42;
constexpr int kViewLoad = 0x18;
constexpr int kKeyReleased = 2;

int screenLayer(int deviceLayer) { return deviceLayer == 0 ? UiprocEnum::E_LAYER_LAYERA : UiprocEnum::E_LAYER_LAYERB; }

// The layer of a 0x92 sub-command that sets a picture (low nibble 0) or
// switches it (2): the high nibble names the kind; -1 for the others.
int pictureLayerSet(int sub) {
  const int op = sub & 0x0F;
  if (op != 0 && op != 2) return -1;
  switch (sub >> 4) {
    case 3:
      return UiprocEnum::E_LAYER_LOGO;
    case 4:
      return UiprocEnum::E_LAYER_STILL;
    case 5:
      return UiprocEnum::E_LAYER_BG;
    case 6:
      return UiprocEnum::E_LAYER_TEXT;
    default:
      return -1;
  }
}

void reportSelectedLayer(int layer) {
  emitAttached("CUiInputSet_VESK_Desktop", "sigUpdateSelectLayerIndex", Q_ARG(int, layer));
}

// A window covering the whole output.
bool fillsOutput(const QVariantMap& record) {
  const QString format = outputFormatText(PanelcoreLink::instance().model().outputFormat);
  const auto size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)")).match(format);
  if (!size.hasMatch()) return false;
  return record.value("scaleX").toInt() == 0 && record.value("scaleY").toInt() == 0 &&
         record.value("scaleW").toInt() == size.captured(1).toInt() &&
         record.value("scaleH").toInt() == size.captured(2).toInt();
}

}  // namespace

void reportLayersFull() {
  emitAttached(kSwitch, "updateCurrentLayerFull", Q_ARG(bool, fillsOutput(layerRecord(UiprocEnum::E_LAYER_LAYERA))),
               Q_ARG(bool, fillsOutput(layerRecord(UiprocEnum::E_LAYER_LAYERB))));
}

void routeSwitchReport(int command, int sub, int d0, int d1, int d2, bool fromOtherClient) {
  const bool negative = sub == 0xFF && d0 == 0xFF && d1 == 0xFF && d2 == 0xFF;
  if (negative) return;
  if (command == 0x75 && d0 <= 1) {
    switch (sub) {
      case kPipModelSet:
        // This program's own answers report the model with the page routes.
        if (fromOtherClient) emitAttached(kSwitch, "updatePIPModel", Q_ARG(int, d1));
        emitAttached(kSwitch, "updateSetPIPModelFinish", Q_ARG(int, d1));
        break;
      case kSourceSet:
        emitAttached(kSwitch, "updateSetPstInputInfoFinish", Q_ARG(int, d0), Q_ARG(int, d1));
        break;
      case kLayerOnOffSet:
        emitAttached(kSwitch, "updatePIPOnOff", Q_ARG(int, d0), Q_ARG(int, d1));
        break;
      case kPipLayerSet:
        if (fromOtherClient && d1 <= 1) reportSelectedLayer(screenLayer(d1));
        break;
      case kTake:
        emitAttached(kSwitch, "updateSwitchMode");
        break;
      default:
        break;
    }
  } else if (command == 0x92 && fromOtherClient && d0 == 0 && pictureLayerSet(sub) >= 0) {
    reportSelectedLayer(pictureLayerSet(sub));
  } else if (command == 0x78 && sub == 0x00) {
    emitAttached(kSwitch, "updateSwitchMode");
  } else if (command == 0xF0 && sub == 0x01 && d0 <= 1) {
    emitAttached("UiprocScene", "updateSetParaFinish", Q_ARG(int, screenLayer(d0)));
  } else if (command == 0x68 && sub == kViewLoad && fromOtherClient) {
    emitAttached("UiprocScene", "updateLoadSenceFinish", Q_ARG(int, d0));
  }
}

void routeTakeKey(int key, int state) {
  // The window reads the layers 250 ms after; a take the panel drove has run
  // by then, since controld finishes it before it passes on later frames.
  if ((key == UiprocEnum::E_KEY_TAKE || key == UiprocEnum::E_KEY_CUT) && state == kKeyReleased)
    emitAttached(kSwitch, "updateSwitchMode");
}

}  // namespace panelcore
