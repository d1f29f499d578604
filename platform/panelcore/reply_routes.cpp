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
      case 0: QMetaObject::invokeMethod(object, signal); break;
      case 1: QMetaObject::invokeMethod(object, signal, Q_ARG(QVariant, args[0])); break;
      default: break;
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

void ledTable(const model_Protocoldata& reply) {
  if (reply.param1 != 255 || reply.payload.size() < 2) return;
  QStringList list;
  for (int i = 0; i + 1 < reply.payload.size(); ++i) list.append(QString::number(uint8_t(reply.payload[i]), 16));
  PanelcoreLink::instance().applyLedList(list);
  emitOnAttached("UiprocDealKeyBoard", "updateButtonInfoList", {QVariant(list)});
}

struct ReplyRoute {
  int command;
  int subCommand;  // kAnySub: every sub-command
  void (*route)(const model_Protocoldata& reply);
};

// Requests whose answers the screens handle, by the reply's command and sub-command.
const ReplyRoute kReplyRoutes[] = {
    {0x74, 0x00, [](const model_Protocoldata& r) { outputFormat(r.param2, true); }},   // setOutputFormat
    {0x74, 0x01, [](const model_Protocoldata& r) { outputFormat(r.param2, false); }},  // getOutputFormat
    {0xF1, 0x24, ledTable},                                                              // getButtonColor(255)
};

}  // namespace

void routeReply(const model_Protocoldata& reply) {
  if (routeMediaReply(reply)) return;
  for (const ReplyRoute& route : kReplyRoutes)
    if (route.command == reply.command && (route.subCommand == kAnySub || route.subCommand == reply.subCommand))
      route.route(reply);
  routePageReply(reply);
}

void routeNotification(int command, int subCommand, int, int d1, int) {
  if (command == 0x74 && subCommand == 1) outputFormat(d1, false);  // the output format was set
}

}  // namespace panelcore
