// Qt Quick Test runner for the pages of the resource tree, with the UI-process
// stand-in registered, its probe as "panelcoreProbe" and an image-show object
// as "CodeImage" whose providers each test engine registers, and a device
// root of its own ("testDeviceRoot"); screensDir is where pictures of the
// window are saved; "qrReader" reads a QR code in a saved picture with zbarimg.
#include <QDir>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <memory>

#include "cglobal_vesk_desktop.h"
#include "main_window.h"
#include "panelcore_probe.h"
#include "uiproc_image_show.h"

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
    // Pictures of the window the tests take are kept here for a look.
    QDir().mkpath(QStringLiteral("screens"));
    engine->rootContext()->setContextProperty("screensDir", QDir(QStringLiteral("screens")).absolutePath());
  }

 private:
  QTemporaryDir deviceRoot_;
  QrReader qrReader_;
  std::unique_ptr<UiprocImageShow> imageShow_;
};

QUICK_TEST_MAIN_WITH_SETUP(panelui_quick, Setup)

#include "quick_main.moc"
