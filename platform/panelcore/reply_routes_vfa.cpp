// Video follows audio: the rule block's answer, and the switcher's notice
// (0x68 sub 25: last view, new view, 1) that it loaded a view by itself. The
// switcher also copies its answers to another client's current-view request
// (0x68 sub 25: view, 0, 0) here: those are not notices.
#include "panelcore_link.h"
#include "reply_routes.h"

namespace panelcore {

void routeVfaReply(const model_Protocoldata& reply) {
  if (reply.command == 0xF1 && reply.subCommand == 0x51) vfaBlockArrived(reply.payload);
}

void routeVfaNotification(int command, int subCommand, int, int d1, int d2) {
  if (command != 0x68 || subCommand != 25 || d2 != 1) return;
  for (QObject* object : PanelcoreLink::instance().attachedObjects("UiprocScene"))
    QMetaObject::invokeMethod(object, "updatePTZViewForVFA", Q_ARG(int, d1));
}

}  // namespace panelcore
