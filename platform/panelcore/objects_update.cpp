// The update pages' members: the packages on the USB disk and the start of
// an update. An "RKFW" package is handed to the update launcher, which writes
// the recovery partition and the recovery's command; any other package is a
// firmware stream for the switcher (firmware_stream.h). Either runs on the
// one update thread. The launcher's
// restart is never bound in this program, so nothing here restarts the
// machine.
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "devroot.h"
#include "disk_files.h"
#include "firmware_stream.h"
#include "launcher.h"
#include "media_library.h"
#include "panelcore_link.h"
#include "reply_routes.h"
#include "uiproc_objects.h"

namespace {

constexpr char kStoredPackages[] = "/usr/sddata/update";

// The update page's listed name of a disk name: what follows the last "_M"
// in front of what precedes it.
QString listedName(const QString& diskName) {
  const int p = diskName.lastIndexOf(QLatin1String("_M"));
  return p < 0 ? diskName : diskName.mid(p + 1) + diskName.left(p);
}

// Names the update path cannot take.
bool safeName(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("(){}[]/\\").contains(c)) return false;
  return true;
}

QStringList diskPackages(const QString& disk) { return panelcore::regularFiles(disk, {QStringLiteral("*.img")}); }

// The package file a name stands for, empty when it names none.
QString packagePath(const QString& name, bool online) {
  if (!safeName(name)) return {};
  const QString stored = QString::fromStdString(device_path(kStoredPackages)) + QLatin1Char('/') + name;
  if (online) return panelcore::isRegularFile(stored) ? stored : QString();
  const QString disk = panelcore::udiskPath();
  for (const QString& diskName : diskPackages(disk))
    if (diskName == name || listedName(diskName) == name) return disk + QLatin1Char('/') + diskName;
  return panelcore::isRegularFile(stored) ? stored : QString();
}

// The board objects report it, once the caller has returned (also when it
// runs on the update thread).
void reportBoardUpdateFailed() {
  QMetaObject::invokeMethod(
      &PanelcoreLink::instance(), [] { panelcore::emitAttached("CUiMCUSet_VESK_Desktop", "sendUpdateFailed"); },
      Qt::QueuedConnection);
}

bool isLauncherPackage(const QString& path) {
  QFile file;
  return panelcore::openRegularFile(file, path) && file.read(4) == "RKFW";
}

}  // namespace

QStringList CUiSystemSet_VESK_Desktop::getUpgradeVersionList() {
  return call("getUpgradeVersionList", {}, diskPackages(panelcore::udiskPath())).toStringList();
}

bool CUiSystemSet_VESK_Desktop::check_is_usb_disk_ok_for_version() {
  const QString disk = panelcore::udiskPath();
  return call("check_is_usb_disk_ok_for_version", {}, !disk.isEmpty() && QFileInfo(disk).isReadable()).toBool();
}

void CUiSystemSet_VESK_Desktop::start_upgrade_software(const QString& name, bool online) {
  call("start_upgrade_software", online ? QVariantList{name, true} : QVariantList{name});
  const QString path = packagePath(name, online);
  if (path.isEmpty()) {
    qWarning("update: no update package \"%s\"", qPrintable(name));
    reportBoardUpdateFailed();
    return;
  }
  if (isLauncherPackage(path)) {
    // Writing and reading back the recovery partition takes a while: the
    // launcher runs on the update thread and the screens go on drawing. A
    // package the launcher cannot write and verify holds no usable system;
    // one it takes updates the system only: the boards keep their firmware.
    QPointer<CUiSystemSet_VESK_Desktop> self(this);
    const bool started = panelcore::startUpdateJob([self, path](const std::atomic<bool>&) {
      QByteArray package = path.toLocal8Bit();
      char program[] = "update", action[] = "ota";
      char* argv[] = {program, action, package.data(), nullptr};
      const int status = update_main(3, argv);
      qInfo("update: the launcher ended with %d for %s", status, qPrintable(path));
      QMetaObject::invokeMethod(
          &PanelcoreLink::instance(),
          [self, status] {
            if (!self) return;
            if (status != 0)
              emit self->updateNoSystem(0);
            else
              emit self->updateNoMCU();
          },
          Qt::QueuedConnection);
    });
    if (!started) qWarning("update: an update is still running; \"%s\" not started", qPrintable(name));
    return;
  }
  // Any other package is a firmware stream for the switcher's update receiver.
  const bool started = panelcore::startFirmwareStream(path, [path](const panelcore::FirmwareStreamResult& r) {
    if (r.ok) {
      qInfo("update: %s sent in %d blocks (%d sent again)", qPrintable(path), r.blocks, r.resent);
      return;
    }
    qWarning("update: %s failed: %s", qPrintable(path), qPrintable(r.error));
    reportBoardUpdateFailed();
  });
  if (!started) qWarning("update: an update is still running; \"%s\" not started", qPrintable(name));
}
