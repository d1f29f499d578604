// The switcher's reports on layers A and B and on views that the window
// follows: a PIP model set (0x75 sub 30), a preset source set (sub 2), a
// layer switched on or off (sub 28), the PIP layer set (sub 26), a take or
// cut (0x78 sub 0), a layer window set (0xF0 sub 1) and a view loaded (0x68
// sub 24). They come as the answers to this program's requests and as the
// copies controld sends of other clients' answers; a change another client
// made is one the screens did not ask for, so the selected layer and a
// loaded view are reported only then.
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
constexpr int kViewLoad = 0x18;

int screenLayer(int deviceLayer) { return deviceLayer == 0 ? UiprocEnum::E_LAYER_LAYERA : UiprocEnum::E_LAYER_LAYERB; }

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
        if (fromOtherClient && d1 <= 1)
          emitAttached("CUiInputSet_VESK_Desktop", "sigUpdateSelectLayerIndex", Q_ARG(int, screenLayer(d1)));
        break;
      default:
        break;
    }
  } else if (command == 0x78 && sub == 0x00) {
    emitAttached(kSwitch, "updateSwitchMode");
  } else if (command == 0xF0 && sub == 0x01 && d0 <= 1) {
    emitAttached("UiprocScene", "updateSetParaFinish", Q_ARG(int, screenLayer(d0)));
  } else if (command == 0x68 && sub == kViewLoad && fromOtherClient) {
    emitAttached("UiprocScene", "updateLoadSenceFinish", Q_ARG(int, d0));
  }
}

}  // namespace panelcore
