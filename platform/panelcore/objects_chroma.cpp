// Chroma key members. The key block carries a byte a field, so each window
// value (Max, Min, Margin) travels as its high byte then its low byte, the
// pair the switcher reads back as one 16-bit value.
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kHueSteps = 2880;  // a full colour circle
constexpr int kMaxMargin = 1024;

void sendKey(ModelScene& scene) {
  scene.timeoutMs = kTimeoutMs;
  PanelcoreLink::instance().vesk().setDskPara(scene);
}

}  // namespace

void UiprocScene::setDskPara(const QString& text) {
  call("setDskPara", {text});
  const QStringList fields = text.split(QLatin1Char('-'));
  if (fields.size() != 10) return;
  int v[10];
  for (int i = 0; i < 10; ++i) {
    bool ok = false;
    v[i] = fields[i].toInt(&ok);
    if (!ok) return;
  }
  const int max = v[4], min = v[6], margin = v[8];
  if (v[0] < 0 || v[0] > 1 || v[1] < 0 || v[1] > 255 || max < 0 || max > kHueSteps || min < 0 || min > kHueSteps ||
      margin < 0 || margin > kMaxMargin)
    return;
  ModelScene& scene = PanelcoreLink::instance().scene();
  int32_t(&record)[10] = scene.dskRecords[0];
  record[0] = v[0];
  record[1] = v[1];
  record[2] = v[2] & 0xFF;
  record[3] = v[3] & 0xFF;
  const int values[3] = {max, min, margin};
  for (int i = 0; i < 3; ++i) {
    record[4 + 2 * i] = values[i] >> 8;
    record[5 + 2 * i] = values[i] & 0xFF;
  }
  sendKey(scene);
}

void UiprocScene::setDSKOnOff(bool on) {
  call("setDSKOnOff", {on});
  ModelScene& scene = PanelcoreLink::instance().scene();
  scene.dskRecords[0][0] = on ? 1 : 0;
  sendKey(scene);
}
