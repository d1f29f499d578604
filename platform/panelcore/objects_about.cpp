// The about and Bluetooth pages' members. The Bluetooth module sits on the
// switcher's audio board: its switch and name travel as switcher records and
// come back through the reply routes. The log export copies the device's
// log folder onto the USB disk.
#include <QDir>
#include <cerrno>
#include <cstring>

#include "devroot.h"
#include "disk_files.h"
#include "media_library.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

constexpr char kLogFolder[] = "/userdata/log";
constexpr char kDiskLogFolder[] = "kova-log";

// Copies every log (regular file) of the device's folder `from` into the
// disk's folder `to` (made when missing), replacing older copies once each
// copy is whole. What the disk holds is never followed out of it nor
// replaced when it is no file. Whether every log was copied.
bool copyFolder(const QString& from, const QString& disk, const QString& to) {
  const panelcore::DiskFolder folder(disk, to);
  if (!folder.isOpen()) {
    qWarning("log export: %s/%s is no folder of the disk", qPrintable(disk), qPrintable(to));
    return false;
  }
  const QDir source(from);
  bool all = true;
  for (const QString& name : panelcore::regularFiles(from, {})) {
    if (folder.copyIn(source.filePath(name), name)) continue;
    qWarning("log export: %s not copied: %s", qPrintable(name), strerror(errno));
    all = false;
  }
  return all;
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
  const bool copied =
      !disk.isEmpty() && copyFolder(QString::fromStdString(device_path(kLogFolder)), disk, kDiskLogFolder);
  answerLater(copied ? "sigShowCopyLogFinished" : "sigShowCopyLogFailed", {});
}
