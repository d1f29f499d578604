// Answers the transition, chroma key and input pages handle.
#include <QStringList>
#include <QVariantMap>

#include "input_property.h"
#include "layer_records.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "reply_routes.h"
#include "uiproc_enum.h"

namespace panelcore {
namespace {

constexpr int kHdmiInputs = 4;

void transition(const model_Protocoldata& r) {
  const char* trans = "CUiTransSet_VESK_Desktop";
  switch (r.subCommand) {
    case 0x06:
    case 0x07:
      emitAttached(trans, "updateEffectMode", Q_ARG(int, r.param1));
      break;
    case 0x0A:
    case 0x0B: {
      const int ms = r.param1 | r.param2 << 8;
      emitAttached(trans, "updateEffectTime", Q_ARG(int, (ms + 50) / 100));
      break;
    }
    case 0x12:
      emitAttached(trans, "updateWorkModel", Q_ARG(int, r.param1));
      emitAttached(trans, "updateSetWorkModelFinish", Q_ARG(int, r.param1));
      break;
    case 0x13:
      emitAttached(trans, "updateWorkModel", Q_ARG(int, r.param1));
      break;
    default:
      break;
  }
}

// The key block as the switcher reports it: each window value high byte
// first. The page reads a value as its (high, low) fields 6 and 5 (8 and 7,
// 10 and 9), so the text carries the low byte first.
void chromaKey(const model_Protocoldata& r) {
  if (r.payload.size() < 10) return;
  int32_t(&record)[10] = PanelcoreLink::instance().scene().dskRecords[0];
  QStringList fields;
  for (int i = 0; i < 10; ++i) {
    record[i] = uint8_t(r.payload[i]);
    const int at = i < 4 ? i : (i % 2 == 0 ? i + 1 : i - 1);
    fields.append(QString::number(uint8_t(r.payload[at])));
  }
  emitAttached("UiprocScene", "updateDskInfo", Q_ARG(QString, fields.join(QLatin1Char('-'))));
}

void inputProperty(const model_Protocoldata& r) {
  if (r.param1 >= kHdmiInputs) return;
  int32_t(&values)[ModelKovaQuarn::kPropertyValues] = PanelcoreLink::instance().model().inputProperty[r.param1];
  if (!readPropertyReport(r.payload, values)) return;
  emitAttached("CUiInputSet_VESK_Desktop", "sigInputProperty", Q_ARG(int, r.param1),
               Q_ARG(QVariant, propertyRecord(values)));
}

void inputConnector(const model_Protocoldata& r) {
  if (r.param1 >= kHdmiInputs || r.param2 > 1) return;
  PanelcoreLink::instance().model().inputProperty[r.param1][kPropertyConnector] = r.param2;
  emitAttached("CUiInputSet_VESK_Desktop", "sigUpdateInputSource", Q_ARG(int, r.param1), Q_ARG(int, r.param2));
}

// The format an input receives: the same format numbers as the output's.
void inputFormat(const model_Protocoldata& r) {
  const QString text = outputFormatText(r.param2);
  if (!text.isEmpty())
    emitAttached("CUiInputSet_VESK_Desktop", "updateInputFormat", Q_ARG(QString, text), Q_ARG(int, r.param1));
}

}  // namespace

bool readPropertyReport(const QByteArray& block, int32_t (&values)[ModelKovaQuarn::kPropertyValues]) {
  if (block.size() < 29) return false;
  const auto byte = [&block](int i) { return int(uint8_t(block[i])); };
  for (int i = 0; i < 8; ++i) values[i] = byte(2 * i) | byte(2 * i + 1) << 8;
  for (int i = 8; i <= 19; ++i)
    if (i != kPropertyConnector) values[i] = byte(8 + i);
  values[kPropertyColourOn] = byte(28);
  return true;
}

QVariantMap propertyRecord(const int32_t (&values)[ModelKovaQuarn::kPropertyValues]) {
  return {{QStringLiteral("brightness"), values[kPropertyBrightness]},
          {QStringLiteral("saturation"), values[kPropertySaturation]},
          {QStringLiteral("contrast"), values[kPropertyContrast]},
          {QStringLiteral("r"), values[kPropertyRed]},
          {QStringLiteral("g"), values[kPropertyGreen]},
          {QStringLiteral("b"), values[kPropertyBlue]},
          {QStringLiteral("colorOnOff"), values[kPropertyColourOn]}};
}

// The sources and on-states of layers A and B (0xF1 0x40): preset A, B and
// programme A, B sources, then six bytes per layer (preset on, is the PIP
// layer, programme on), the audio monitor, two bus states, the PIP model and
// the PIP layer, which is the layer the preset acts on.
void layerSources(const model_Protocoldata& r) {
  const QByteArray& b = r.payload;
  if (b.size() < 21) return;
  auto at = [&b](int i) { return int(uint8_t(b[i])); };
  const int pipLayer = at(20);
  emitAttached("CUiSwitchSet_VESK_Desktop", "updatePstOrPgmPort", Q_ARG(int, at(0)), Q_ARG(int, at(1)),
               Q_ARG(int, at(2)), Q_ARG(int, at(3)), Q_ARG(int, pipLayer), Q_ARG(int, pipLayer),
               Q_ARG(bool, at(6) != 0), Q_ARG(bool, at(12) != 0), Q_ARG(bool, at(19) != 0),
               Q_ARG(bool, at(6) != 0 && at(12) != 0));
}

// The window of preset layer 0 (A) or 1 (B) as 0xF1 0x01 reports it: crop
// then scale words, little-endian; byte 18 is the layer's source.
void presetLayerRecord(const model_Protocoldata& r) {
  const QByteArray& b = r.payload;
  if (r.param1 > 1 || b.size() < 19) return;
  auto le16 = [&b](int i) { return int(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8); };
  const QVariantMap record{{QStringLiteral("cropX"), le16(0)},
                           {QStringLiteral("cropY"), le16(2)},
                           {QStringLiteral("cropW"), le16(4)},
                           {QStringLiteral("cropH"), le16(6)},
                           {QStringLiteral("scaleX"), le16(8)},
                           {QStringLiteral("scaleY"), le16(10)},
                           {QStringLiteral("scaleW"), le16(12)},
                           {QStringLiteral("scaleH"), le16(14)},
                           {QStringLiteral("selIndex"), int(uint8_t(b[18]))}};
  keepLayerRecord(r.param1 == 0 ? UiprocEnum::E_LAYER_LAYERA : UiprocEnum::E_LAYER_LAYERB, record);
  emitAttached("UiprocScene", "updateLayerInfo", Q_ARG(QVariant, QVariant(record)), Q_ARG(int, r.param1));
  reportLayersFull();
}

void routePageReply(const model_Protocoldata& reply) {
  if (reply.command == 0x78) transition(reply);
  if (reply.command == 0xF1 && reply.subCommand == 0x16) chromaKey(reply);
  if (reply.command == 0xF1 && reply.subCommand == 0x09) inputProperty(reply);
  if (reply.command == 0xF1 && reply.subCommand == 0x40) layerSources(reply);
  if (reply.command == 0xF1 && reply.subCommand == 0x01) presetLayerRecord(reply);
  if (reply.command == 0x73 && reply.subCommand == 0x01) inputFormat(reply);
  if (reply.command == 0x75 && (reply.subCommand == 0x1E || reply.subCommand == 0x1F))
    emitAttached("CUiSwitchSet_VESK_Desktop", "updatePIPModel", Q_ARG(int, reply.param2));
  if (reply.command == 0x73 && (reply.subCommand == 0x18 || reply.subCommand == 0x19)) inputConnector(reply);
}

}  // namespace panelcore
