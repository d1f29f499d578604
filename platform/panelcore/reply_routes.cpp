#include "reply_routes.h"

#include <QStringList>

#include "output_formats.h"
#include "panelcore_link.h"

namespace panelcore {
namespace {

constexpr int kAnySub = -1;

// Emits `signal` with `args` on every attached object of `type`.
void emitOnAttached(const char* type, const char* signal, const QVariantList& args = {}) {
  for (QObject* object : PanelcoreLink::instance().attachedObjects(type)) {
    switch (args.size()) {
      case 0:
        QMetaObject::invokeMethod(object, signal);
        break;
      case 1:
        QMetaObject::invokeMethod(object, signal, Q_ARG(QVariant, args[0]));
        break;
      default:
        break;
    }
  }
}

void outputFormat(int index, bool finished) {
  const QString text = outputFormatText(index);
  if (text.isEmpty()) return;
  PanelcoreLink::instance().model().outputFormat = uint8_t(index);
  for (QObject* output : PanelcoreLink::instance().attachedObjects("CUiOutputSet_VESK_Desktop")) {
    QMetaObject::invokeMethod(output, "updateOutFormat", Q_ARG(QString, text), Q_ARG(bool, true));
    if (finished) QMetaObject::invokeMethod(output, "updateOutputFormatFinish");
  }
}

// Output type t (0 programme, 1 multiview) is the switcher's output 1 - t.
void outputLayer(int deviceOutput, int source) {
  if (deviceOutput > 1) return;
  for (QObject* output : PanelcoreLink::instance().attachedObjects("CUiOutputSet_VESK_Desktop"))
    QMetaObject::invokeMethod(output, "updateOutputLayer", Q_ARG(int, 1 - deviceOutput), Q_ARG(int, source));
}

// The switcher's mode value 1 is HDMI; the screens' 1 is DVI.
void outputMode(const model_Protocoldata& r) {
  for (QObject* output : PanelcoreLink::instance().attachedObjects("CUiOutputSet_VESK_Desktop"))
    QMetaObject::invokeMethod(output, "updateDeOuptType", Q_ARG(int, r.param1), Q_ARG(int, r.param2 ? 0 : 1));
}

bool calibrationPending = false;

void calibration(int type, int position, int onoff) {
  calibrationPending = false;
  for (QObject* sys : PanelcoreLink::instance().attachedObjects("CUiSystemSet_VESK_Desktop"))
    QMetaObject::invokeMethod(sys, "updateTbarFaderOnoff", Q_ARG(int, type), Q_ARG(int, position), Q_ARG(int, onoff));
}

// The screens are told the table as the panel shows it: the reported one
// with the keys this program set as it set them.
void ledTable(const model_Protocoldata& reply) {
  if (reply.param1 != 255 || reply.payload.size() < 2) return;
  QStringList list;
  for (int i = 0; i + 1 < reply.payload.size(); ++i) list.append(QString::number(uint8_t(reply.payload[i]), 16));
  PanelcoreLink& link = PanelcoreLink::instance();
  link.takeReportedLeds(list);
  emitOnAttached("UiprocDealKeyBoard", "updateButtonInfoList", {QVariant(link.ledList())});
}

struct ReplyRoute {
  int command;
  int subCommand;  // kAnySub: every sub-command
  void (*route)(const model_Protocoldata& reply);
};

// Requests whose answers the screens handle, by the reply's command and sub-command.
const ReplyRoute kReplyRoutes[] = {
    {0x74, 0x00, [](const model_Protocoldata& r) { outputFormat(r.param2, true); }},     // setOutputFormat
    {0x74, 0x01, [](const model_Protocoldata& r) { outputFormat(r.param2, false); }},    // getOutputFormat
    {0xF1, 0x24, ledTable},                                                              // getButtonColor(255)
    {0x76, 0x22, [](const model_Protocoldata& r) { outputLayer(r.param1, r.param2); }},  // setOutputLayer
    {0x76, 0x23, [](const model_Protocoldata& r) { outputLayer(r.param1, r.param2); }},  // getOutputLayer
    {0x86, 0x0A, outputMode},                                                            // setDeOuptType
    {0x86, 0x0B, outputMode},                                                            // getDeOuptType
    {0x68, 0x56, [](const model_Protocoldata& r) { calibration(r.param1, r.param2, r.param3); }},
    {0x68, 0xFF,
     [](const model_Protocoldata&) {
       if (calibrationPending) calibration(0xFF, 0xFF, 0xFF);
     }},
};

}  // namespace

void routeReply(const model_Protocoldata& reply) {
  if (routeMediaReply(reply)) return;
  for (const ReplyRoute& route : kReplyRoutes)
    if (route.command == reply.command && (route.subCommand == kAnySub || route.subCommand == reply.subCommand))
      route.route(reply);
  routePageReply(reply);
  routeSceneReply(reply);
  routeAudioReply(reply);
  routeVfaReply(reply);
  routeSettingsReply(reply);
  routeCameraReply(reply);
  routeSystemReply(reply);
  routeSwitchReport(reply.command, reply.subCommand, reply.param1, reply.param2, reply.param3, false);
}

void routeNotification(int command, int subCommand, int d0, int d1, int d2) {
  routeVfaNotification(command, subCommand, d0, d1, d2);
  routeSwitchReport(command, subCommand, d0, d1, d2, true);
  routeOtherClientChange(command, subCommand, d0, d1, d2);
  if (command == 0x74 && subCommand == 1) {  // the output format was set: also controld's power-on
    outputFormat(d1, false);
    PanelcoreLink::instance().switcherBack();
  }
  if (command == 0x76 && subCommand == 0x22) outputLayer(d0, d1);  // another client routed an output
}

void expectCalibrationAnswer(bool expect) { calibrationPending = expect; }

}  // namespace panelcore
