// Qt Quick Test runner for the pages of the resource tree, with the UI-process
// stand-in registered, its probe as "panelcoreProbe" and an image-show object
// as "CodeImage" whose providers each test engine registers, and a device
// root of its own ("testDeviceRoot"); screensDir is where pictures of the
// window are saved; "qrReader" reads a QR code in a saved picture with zbarimg;
// "usbDisk" puts files (and FIFOs) on a USB disk the engine's disk table finds.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <memory>
#include <vector>

#include "cglobal_vesk_desktop.h"
#include "main_window.h"
#include "panelcore_probe.h"
#include "udisk_ctrl.h"
#include "uiproc_image_show.h"
#include "unwritten_fifo.h"

// zbarimg, a reader written by others, tells what a drawn QR code says.
class QrReader : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE QString read(const QString& png) const {
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0) return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
  }
};

// A USB disk mounted at "/media/udisk/sda1" of the device root, as the
// engine's disk table sees it through a fake `df` first on PATH.
class UsbDisk : public QObject {
  Q_OBJECT
 public:
  explicit UsbDisk(const QString& root) : root_(root) {}
  // Writes `text` as the disk's file `name` and mounts the disk.
  Q_INVOKABLE bool write(const QString& name, const QString& text) {
    const QString mount = root_ + QStringLiteral("/media/udisk/sda1");
    QFile file(mount + QLatin1Char('/') + name);
    const bool written =
        QDir().mkpath(mount) && file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    file.close();
    scan(QStringLiteral("/dev/sdx1 30G 1.0G 29G 4% ") + mount + QLatin1Char('\n'));
    return written;
  }
  // Makes a FIFO under the disk's name `name` and mounts the disk; gives its
  // path. Its writer comes after 3 s, so a window waiting in an open of it
  // is let go then; fifoReleases() counts the openers found.
  Q_INVOKABLE QString fifo(const QString& name) {
    const QString mount = root_ + QStringLiteral("/media/udisk/sda1");
    QDir().mkpath(mount);
    fifos_.push_back(std::make_unique<UnwrittenFifo>(QFile::encodeName(mount + QLatin1Char('/') + name).toStdString()));
    scan(QStringLiteral("/dev/sdx1 30G 1.0G 29G 4% ") + mount + QLatin1Char('\n'));
    return fifos_.back()->made() ? QString::fromStdString(fifos_.back()->path()) : QString();
  }
  Q_INVOKABLE int fifoReleases() const {
    int releases = 0;
    for (const auto& fifo : fifos_) releases += fifo->releases();
    return releases;
  }
  Q_INVOKABLE void unmount() {
    fifos_.clear();
    scan(QString());
  }

 private:
  void scan(const QString& dfLines) {
    const QString bin = root_ + QStringLiteral("/fake/bin");
    QDir().mkpath(bin);
    QDir().mkpath(root_ + QStringLiteral("/tmp"));
    QFile df(bin + QStringLiteral("/df")), list(root_ + QStringLiteral("/fake/df.txt"));
    if (df.open(QIODevice::WriteOnly)) df.write("#!/bin/sh\nexec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
    df.close();
    df.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (list.open(QIODevice::WriteOnly)) list.write(dfLines.toUtf8());
    list.close();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + path);
    udisk_ctrl_get_mount_udisk_info();
    qputenv("PATH", path);
  }

  QString root_;
  std::vector<std::unique_ptr<UnwrittenFifo>> fifos_;
};

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    // What the stand-in stores goes to a device root of this run.
    qputenv("DEVICE_ROOT", deviceRoot_.path().toLocal8Bit());
    CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();
    imageShow_ = std::make_unique<UiprocImageShow>();  // outlives every test engine
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    // "CodeImage" with its picture providers and the QR code provider, as
    // the program gives them.
    givePanelObjects(*engine, *imageShow_);
    engine->rootContext()->setContextProperty("panelcoreProbe", &PanelcoreProbe::instance());
    engine->rootContext()->setContextProperty("testDeviceRoot", deviceRoot_.path());
    engine->rootContext()->setContextProperty("qrReader", &qrReader_);
    engine->rootContext()->setContextProperty("usbDisk", &usbDisk_);
    // Pictures of the window the tests take are kept here for a look.
    QDir().mkpath(QStringLiteral("screens"));
    engine->rootContext()->setContextProperty("screensDir", QDir(QStringLiteral("screens")).absolutePath());
  }

 private:
  QTemporaryDir deviceRoot_;
  QrReader qrReader_;
  UsbDisk usbDisk_{deviceRoot_.path()};
  std::unique_ptr<UiprocImageShow> imageShow_;
};

QUICK_TEST_MAIN_WITH_SETUP(panelui_quick, Setup)

#include "quick_main.moc"
