// The LED page's members: each setting becomes the sending card's command on
// its serial link (command 0x90), which the record carrier writes to the
// card's serial node; the card's answers to the reads come back as
// sigUpdateCabinetInfo (reply_routes_settings.cpp).
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

// Milliseconds, passed as the first argument of each request in this file.
constexpr int kTimeoutMs = 3000;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

}  // namespace

void UiprocLedSet::getLEDManufacturer() {
  call("getLEDManufacturer");
  vesk().getLedManufacturer(kTimeoutMs);
}

void UiprocLedSet::getSendCardIndex() {
  call("getSendCardIndex");
  vesk().getSendCardIndex(kTimeoutMs);
}

// The page's name and the link's differ here: this reads the Ethernet index that
// setLEDRecvCardInfo sends for E_ETHERNET_INDEX.
void UiprocLedSet::getSendCardEthIndex() {
  call("getSendCardEthIndex");
  vesk().getLedEthernetIndex(kTimeoutMs);
}

void UiprocLedSet::setLEDManufacturer(int maker) {
  call("setLEDManufacturer", {maker});
  vesk().setLedManufacturer(kTimeoutMs, maker);
}

void UiprocLedSet::setSendCardIndex(int index) {
  call("setSendCardIndex", {index});
  vesk().setSendCardIndex(kTimeoutMs, index);
}

// Sends one field per call: item picks it, and apart from ethIndex the rest of the record is
// ignored. With E_CABINET_WIDTH, {ethIndex: 1, cabinetWidth: 128} becomes setLedCabinetWidth(3000,
// 1, 128), so changing width and height takes two calls.
void UiprocLedSet::setLEDRecvCardInfo(const QVariant& record, int item) {
  call("setLEDRecvCardInfo", {record, item});
  const QVariantMap r = record.toMap();
  // A key that is absent or not a number reads as 0 and is sent as 0, here and for the values
  // below, so the record must carry ethIndex as well as the chosen field.
  const int port = r.value("ethIndex").toInt();
  switch (item) {
    // The port is itself the value here, so no second field is read.
    case E_ETHERNET_INDEX:
      vesk().setLedEthernetIndex(kTimeoutMs, port);
      break;
    case E_CONNECT_TYPE:
      vesk().setLedConnectType(kTimeoutMs, port, r.value("connectType").toInt());
      break;
    case E_CABINET_WIDTH:
      vesk().setLedCabinetWidth(kTimeoutMs, port, r.value("cabinetWidth").toInt());
      break;
    case E_CABINET_HEIGHT:
      vesk().setLedCabinetHeight(kTimeoutMs, port, r.value("cabinetHeight").toInt());
      break;
    case E_CABINET_COLUMN:
      vesk().setLedCabinetColumn(kTimeoutMs, port, r.value("cabinetCol").toInt());
      break;
    case E_CABINET_ROW:
      vesk().setLedCabinetRow(kTimeoutMs, port, r.value("cabinetRow").toInt());
      break;
    case E_CABINET_XOFFSET:
      vesk().setLedCabinetXOffset(kTimeoutMs, port, r.value("xOffset").toInt());
      break;
    case E_CABINET_YOFFSET:
      vesk().setLedCabinetYOffset(kTimeoutMs, port, r.value("yOffset").toInt());
      break;
    // An unknown item sends nothing to the card.
    default:
      break;
  }
}

// Asks for the fields one request at a time. Width and height are requested without a port,
// although their setters take one.
void UiprocLedSet::getLEDRecvCardInfo(int port) {
  call("getLEDRecvCardInfo", {port});
  vesk().getLedConnectType(kTimeoutMs, port);
  vesk().getLedCabinetWidth(kTimeoutMs);
  vesk().getLedCabinetHeight(kTimeoutMs);
  vesk().getLedCabinetColumn(kTimeoutMs, port);
  vesk().getLedCabinetRow(kTimeoutMs, port);
  vesk().getLedCabinetXOffset(kTimeoutMs, port);
  vesk().getLedCabinetYOffset(kTimeoutMs, port);
  vesk().getSendCardBrightness(kTimeoutMs);  // the page has no other way to learn it
}

// Carries neither port nor values. The setters above do not call it, so the page has to ask for
// the save itself.
void UiprocLedSet::saveLEDRecvCardInfoToDev() {
  call("saveLEDRecvCardInfoToDev");
  vesk().saveLedCabinetToDev(kTimeoutMs);
}

void UiprocLedSet::setSendCardBrightness(int value) {
  call("setSendCardBrightness", {value});
  vesk().setSendCardBrightness(kTimeoutMs, value);
}
