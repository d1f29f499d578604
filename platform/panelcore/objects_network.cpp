// The network page's members: the static address goes to the switcher as
// its four network records (address, mask, gateway, DHCP off); what was last
// applied is kept in the device model and reported back to the page at once,
// then the switcher's own answers follow.
#include <QFile>
#include <QStringList>

#include "dal_zorv.h"
#include "device_model.h"
#include "devroot.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

// Four dotted parts 0-255, digits only.
bool parseAddress(const QString& text, int parts[4]) {
  const QStringList fields = text.split('.');
  if (fields.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    const QString& f = fields[i];
    if (f.isEmpty() || f.size() > 3) return false;
    for (QChar c : f)
      if (!c.isDigit() || c.unicode() > 127) return false;
    parts[i] = f.toInt();
    if (parts[i] > 255) return false;
  }
  return true;
}

// Ones from the top, then zeros only.
bool contiguousMask(const int parts[4]) {
  const quint32 mask = quint32(parts[0]) << 24 | quint32(parts[1]) << 16 | quint32(parts[2]) << 8 | quint32(parts[3]);
  const quint32 inverted = ~mask;
  return (inverted & (inverted + 1)) == 0;
}

// The wired interface's address, upper case; empty when it cannot be read.
QString deviceMac() {
  QFile file(QString::fromStdString(device_path("/sys/class/net/eth0/address")));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed().toUpper() : QString();
}

dal_zorv& zorv() {
  static dal_zorv builders;
  return builders;
}

}  // namespace

bool CUiSystemSet_VESK_Desktop::setNetWork(const QString& ip, const QString& mask, const QString& gateway, bool dhcp) {
  call("setNetWork", {ip, mask, gateway, dhcp});
  int a[4], m[4], g[4];
  if (!parseAddress(ip, a) || !parseAddress(mask, m) || !contiguousMask(m) || !parseAddress(gateway, g)) return false;
  dal_zorv::Model model;
  zorv().setNetIp(model, a[0], a[1], a[2], a[3]);
  zorv().setNetMask(model, m[0], m[1], m[2], m[3]);
  zorv().setNetGateway(model, g[0], g[1], g[2], g[3]);
  zorv().setNetDhcp(model, 0);
  store("netIp", ip);
  store("netMask", mask);
  store("netGateway", gateway);
  store("netDhcp", false);
  return true;
}

void CUiSystemSet_VESK_Desktop::setDhcpChanged(bool on) {
  call("setDhcpChanged", {on});
  zorv().setNetDhcp(dal_zorv::Model(), on ? 1 : 0);
  store("netDhcp", on);
}

void CUiSystemSet_VESK_Desktop::getDeviceIp(bool cable, bool mobile) {
  call("getDeviceIp", cable && mobile ? QVariantList{} : QVariantList{cable, mobile});
  // The device has one address at a time, on the network in use: answered
  // when that network is one of those asked about.
  const bool onCable = stored("netCable", true).toBool();
  if (!(onCable ? cable : mobile)) return;
  answerLater("showIpAddress", {stored("netIp", "192.168.0.100"), stored("netMask", "255.255.255.0"),
                                stored("netGateway", "192.168.0.1"), onCable ? 1 : 2});
  // The switcher's own answers follow (reply_routes_settings.cpp).
  dal_zorv::Model model;
  zorv().getNetIp(model);
  zorv().getNetMask(model);
  zorv().getNetGateway(model);
}

void CUiSystemSet_VESK_Desktop::getDeviceMac() {
  call("getDeviceMac");
  answerLater("updateMac", {deviceMac()});
}

void CUiSystemSet_VESK_Desktop::bizConnect() {
  attach("bizConnect", true);
  answerLater("showMacAddress", {deviceMac()});
}

void CUiSystemSet_VESK_Desktop::getNetWorkDhcp() {
  call("getNetWorkDhcp");
  answerLater("showDhcp", {stored("netDhcp", false)});
  zorv().getNetDhcp(dal_zorv::Model());
}

bool CUiSystemSet_VESK_Desktop::getNetSwitch() { return call("getNetSwitch", {}, stored("netCable", true)).toBool(); }

void CUiSystemSet_VESK_Desktop::setNetSwitch(bool cable) {
  call("setNetSwitch", {cable});
  store("netCable", cable);
}
