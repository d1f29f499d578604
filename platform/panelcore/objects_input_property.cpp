// Input pages: the picture adjustment of the HDMI inputs, their connector and
// the engine side of input 5.
//
// The adjustment travels in the input's whole settings block, which also
// rewrites the input's connector. The block's report leaves the connector
// out, so the connector kept here comes from the connector request's answer
// (input_property.h); without it a brightness change would put an input that
// shows its SDI connector back on HDMI.
#include <QJSValue>

#include "castkit_api.h"
#include "input_property.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kHdmiInputs = 4;

bool validInput(int input) { return input >= 0 && input < kHdmiInputs; }

void sendProperty(int input) {
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  model.timeoutMs = kTimeoutMs;
  PanelcoreLink::instance().vesk().setInProperty(input, model);
}

}  // namespace

void CUiInputSet_VESK_Desktop::getInPropertyForDev(int input) {
  call("getInPropertyForDev", {input});
  if (!validInput(input)) return;
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  model.timeoutMs = kTimeoutMs;
  // The connector first: the property block must carry it back unchanged.
  PanelcoreLink::instance().vesk().getInputSource(input, kTimeoutMs);
  PanelcoreLink::instance().vesk().getInProperty(input, model);
}

void CUiInputSet_VESK_Desktop::setInPropetyInfo(int input, const QVariant& brightnessOrSwitch, int saturation,
                                                int contrast, int red, int green, int blue) {
  // A script object from the screens arrives wrapped as a QJSValue.
  QVariant first = brightnessOrSwitch;
  if (first.userType() == qMetaTypeId<QJSValue>()) first = first.value<QJSValue>().toVariant();
  QVariantList args{input, brightnessOrSwitch};
  const bool isSwitch = first.type() == QVariant::Map;
  if (!isSwitch) args << saturation << contrast << red << green << blue;
  call("setInPropetyInfo", args);
  if (!validInput(input)) return;
  int32_t(&values)[ModelKovaQuarn::kPropertyValues] = PanelcoreLink::instance().model().inputProperty[input];
  if (isSwitch) {
    values[panelcore::kPropertyColourOn] = first.toMap().value(QStringLiteral("colorOnOff")).toInt() ? 1 : 0;
  } else {
    const int brightness = brightnessOrSwitch.toInt();
    for (int v : {brightness, saturation, contrast})
      if (v < 0 || v > 100) return;
    for (int v : {red, green, blue})
      if (v < 0 || v > 255) return;
    values[panelcore::kPropertyBrightness] = brightness;
    values[panelcore::kPropertyContrast] = contrast;
    values[panelcore::kPropertySaturation] = saturation;
    values[panelcore::kPropertyRed] = red;
    values[panelcore::kPropertyGreen] = green;
    values[panelcore::kPropertyBlue] = blue;
  }
  sendProperty(input);
}

void CUiInputSet_VESK_Desktop::getInputCardInfo() {
  call("getInputCardInfo");
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  model.timeoutMs = kTimeoutMs;
  PanelcoreLink::instance().vesk().getInputCardInfo(model);
}

void CUiInputSet_VESK_Desktop::getInputSource() {
  call("getInputSource");
  for (int input = 0; input < kHdmiInputs; ++input) PanelcoreLink::instance().vesk().getInputSource(input, kTimeoutMs);
}

void CUiInputSet_VESK_Desktop::setInputSource(int input, int connector) {
  call("setInputSource", {input, connector});
  if (!validInput(input) || connector < 0 || connector > 1) return;
  PanelcoreLink::instance().model().inputProperty[input][panelcore::kPropertyConnector] = connector;
  PanelcoreLink::instance().vesk().setInputSource(input, connector, kTimeoutMs);
}

void CUiInputSet_VESK_Desktop::getInputFormat(int port) {
  call("getInputFormat", {port});
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  model.timeoutMs = kTimeoutMs;
  PanelcoreLink::instance().vesk().getInputFormat(model, port);
}

void UiprocVideoSet::setPlayState(int state) {
  call("setPlayState", {state});
  if (state == 0x00) castkit_stop_play_media_file();
}
