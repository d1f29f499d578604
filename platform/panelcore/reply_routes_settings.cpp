// Answers of the settings pages: the Bluetooth module's switch (0x81 sub 0x41)
// and name (0xF1 sub 0x45); the switcher's address, mask and gateway (an
// address in the sub-command and the three data bytes) and DHCP state; the
// LED sending card's answers to its reads (0x90 on its serial link).
#include "device_model.h"
#include "panelcore_link.h"
#include "reply_routes.h"
#include "uiproc_objects.h"

namespace panelcore {
namespace {

constexpr const char* kSystem = "CUiSystemSet_VESK_Desktop";

template <typename... Args>
void emitSystem(const char* signal, Args... args) {
  emitAttached(kSystem, signal, args...);
}

// The name block ends with its checksum byte; the name itself may stop at a NUL.
QString bluetoothName(const QByteArray& block) {
  QByteArray name = block.left(block.size() - 1);
  const int end = name.indexOf('\0');
  if (end >= 0) name.truncate(end);
  return QString::fromUtf8(name);
}

QString address(const model_Protocoldata& r) {
  return QStringLiteral("%1.%2.%3.%4").arg(r.subCommand).arg(r.param1).arg(r.param2).arg(r.param3);
}

// The gateway closes a round of address requests: the page gets all three.
void networkReply(const model_Protocoldata& r) {
  switch (r.command) {
    case 0x88:
    case 0x89:
      store("netIp", address(r));
      return;
    case 0x84:
    case 0x85:
      store("netMask", address(r));
      return;
    case 0x8C:
    case 0x8D: {
      store("netGateway", address(r));
      const int type = stored("netCable", true).toBool() ? 1 : 2;
      emitSystem("showIpAddress", Q_ARG(QString, stored("netIp", QString()).toString()),
                 Q_ARG(QString, stored("netMask", QString()).toString()),
                 Q_ARG(QString, stored("netGateway", QString()).toString()), Q_ARG(int, type));
      return;
    }
    case 0x8E:
      if (r.subCommand == 3) {
        store("netDhcp", r.param1 != 0);
        emitSystem("showDhcp", Q_ARG(bool, r.param1 != 0));
      }
      return;
    default:
      return;
  }
}

// The sending card answers a read with the read's sub-command, the port in the
// first data byte and the value in the other two (low byte first). Each read
// becomes the LED page's report of its item: the maker and the port in the
// first value, everything else in the second.
struct LedRead {
  int subCommand;
  UiprocLedSet::LedItem item;
};
constexpr LedRead kLedReads[] = {
    {0x01, UiprocLedSet::E_LED_MANUFACTURER}, {0x1B, UiprocLedSet::E_LED_SENDCARDINDEX},
    {0x27, UiprocLedSet::E_ETHERNET_INDEX},   {0x03, UiprocLedSet::E_CONNECT_TYPE},
    {0x19, UiprocLedSet::E_CABINET_WIDTH},    {0x17, UiprocLedSet::E_CABINET_HEIGHT},
    {0x13, UiprocLedSet::E_CABINET_COLUMN},   {0x15, UiprocLedSet::E_CABINET_ROW},
    {0x23, UiprocLedSet::E_CABINET_XOFFSET},  {0x25, UiprocLedSet::E_CABINET_YOFFSET},
    {0x05, UiprocLedSet::E_LED_BRIGHTNESS},
};

void ledReply(const model_Protocoldata& r) {
  for (const LedRead& read : kLedReads) {
    if (read.subCommand != r.subCommand) continue;
    const int value = r.param2 | r.param3 << 8;
    const bool valueFirst =
        read.item == UiprocLedSet::E_LED_MANUFACTURER || read.item == UiprocLedSet::E_ETHERNET_INDEX;
    for (QObject* led : PanelcoreLink::instance().attachedObjects("UiprocLedSet"))
      QMetaObject::invokeMethod(led, "sigUpdateCabinetInfo", Q_ARG(int, read.item),
                                Q_ARG(int, valueFirst ? value : r.param1), Q_ARG(int, value));
    return;
  }
}

}  // namespace

void routeSettingsReply(const model_Protocoldata& reply) {
  if (reply.command == 0x81 && reply.subCommand == 0x41)
    emitSystem("updateBlutToothSwitch", Q_ARG(int, reply.param2 ? 1 : 0));
  if (reply.command == 0xF1 && reply.subCommand == 0x45 && !reply.payload.isEmpty())
    emitSystem("updateBlueToothDevName", Q_ARG(QString, bluetoothName(reply.payload)));
  if (reply.command >= 0x84 && reply.command <= 0x8E) networkReply(reply);
  if (reply.command == 0x90) ledReply(reply);
}

}  // namespace panelcore
