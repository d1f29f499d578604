// The about and Bluetooth pages' members. The Bluetooth module sits on the
// switcher's audio board: its switch and name travel as switcher records and
// come back through the reply routes. The log export copies the device's
// log folder onto the USB disk.
#include <QDir>
#include <QFile>

#include "devroot.h"
#include "media_library.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

constexpr char kLogFolder[] = "/userdata/log";
constexpr char kDiskLogFolder[] = "kova-log";

// Copies every file of `from` into `to` (made when missing), replacing older copies.
void copyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  const QDir source(from);
  for (const QString& name : source.entryList(QDir::Files)) {
    const QString target = to + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(source.filePath(name), target);
  }
}

}  // namespace

void CUiSystemSet_VESK_Desktop::sendBlutToothName(int read) {
  call("sendBlutToothName", {read});
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().sendBlutToothName(link.model(), read);
}

void CUiSystemSet_VESK_Desktop::getBlueToothSwitch() {
  call("getBlueToothSwitch");
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().getBlueToothSwitch(link.model());
}

void CUiSystemSet_VESK_Desktop::setBlueToothSwitch(int on) {
  call("setBlueToothSwitch", {on});
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().setBlueToothSwitch(link.model(), on ? 1 : 0);
}

void CUiSystemSet_VESK_Desktop::copyLogToUdisk() {
  call("copyLogToUdisk");
  const QString disk = panelcore::udiskPath();
  if (!disk.isEmpty())
    copyFolder(QString::fromStdString(device_path(kLogFolder)), disk + QLatin1Char('/') + kDiskLogFolder);
  answerLater("sigShowCopyLogFinished", {});
}
