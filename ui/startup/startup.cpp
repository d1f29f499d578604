#include "startup.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <memory>

#include "cglobal_vesk_desktop.h"
#include "crash_handler.h"
#include "disk_picture.h"
#include "image_show_objects.h"
#include "qrcode_maker.h"
#include "stop_signals.h"
#include "stream_end_shown.h"
#include "translation_choice.h"
#include "uiproc_image_show.h"
#include "uiproc_main.h"
#include "uiproc_objects.h"

int runPanelUi(int& argc, char** argv, const StartupDeps& deps) {
  // The engine comes up before any Qt object exists.
  deps.engine.init();
  deps.engine.setCropMode(2);  // keep the whole multiview picture
  deps.engine.enableSavePvwJpeg(true);
  installSegvBacktrace();
  qDebug("sdk_init_finish");

  QApplication app(argc, argv);
  // From here a stop signal ends the event loop, at once when it comes
  // during the start-up.
  const StopSignals stopSignals;
  auto settings = std::make_unique<CUiSystemSet_VESK_Desktop>();

  waitForHdmiOutput(settings->getSDKInitTime(), deps.engine.hdmiOutIsConnect, deps.sleep);

  settings->initNetwork(false);
  settings->setNetSwitch(true, true);
  showStreamAndRecordingEndedAtExit();

  qDebug(" start qt -setLanguage");
  const TranslationChoice translation = translationFor(UiprocMain::getLanguage());
  (void)CGlobal_VESK_Desktop::qtTranslator.load(translation.file);  // a missing file leaves the source texts
  UiprocMain::languageType = translation.languageType;
  app.installTranslator(&CGlobal_VESK_Desktop::qtTranslator);
  qDebug("----------------qtTranslator_init_finish-----------");

  qDebug(" start qt -initRegisterType_VESK_Desktop");
  CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();

  // Declared before the engine so that it is destroyed after it: the screens
  // hold it as "CodeImage" until the engine is gone.
  std::unique_ptr<UiprocImageShow> imageShow;
  QQmlApplicationEngine engine;
  imageShow = std::make_unique<UiprocImageShow>();
  giveImageShow(engine, *imageShow);
  imageShow->setScreenCount(QGuiApplication::screens().size());
  qDebug("----------------engine_init_finish-----------");

  engine.addImageProvider(QStringLiteral("QRCodeMaker"), new QRCodeMaker);
  engine.addImageProvider(QLatin1String(DiskPicture::kId), new DiskPicture);

  const QUrl mainUrl(QStringLiteral("qrc:/main.qml"));
  QObject::connect(
      &engine, &QQmlApplicationEngine::objectCreated, &app,
      [mainUrl](QObject* object, const QUrl& objectUrl) {
        qDebug() << "---obj/objUrl= " << object << objectUrl;
        if (!object && objectUrl == mainUrl) QCoreApplication::exit(-1);
      },
      Qt::QueuedConnection);
  engine.load(mainUrl);
  // A desktop build without the front panel: its buttons in a window of their own.
  if (QCoreApplication::arguments().contains(QStringLiteral("--virtual-panel")))
    engine.load(QUrl(QStringLiteral("qrc:/Tisk/VirtualKeyboard.qml")));
  qDebug("---engine_load_finish= ");

  const int code = app.exec();
  showStreamAndRecordingEnded();  // the engine itself stops as the program exits
  return code;
}
