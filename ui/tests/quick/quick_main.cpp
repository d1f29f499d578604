// Qt Quick Test runner for the pages of the resource tree, with the UI-process
// stand-in registered, its probe as "panelcoreProbe" and an image-show object
// as "CodeImage" whose providers each test engine registers.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>
#include <memory>

#include "cglobal_vesk_desktop.h"
#include "panelcore_probe.h"
#include "uiproc_image_show.h"

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();
    imageShow_ = std::make_unique<UiprocImageShow>();  // outlives every test engine
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("panelcoreProbe", &PanelcoreProbe::instance());
    engine->rootContext()->setContextProperty("CodeImage", imageShow_.get());
    for (int i = 0; i < UiprocImageShow::kProviders; ++i)
      engine->addImageProvider(UiprocImageShow::providerId(i), imageShow_->createProvider(i));
  }

 private:
  std::unique_ptr<UiprocImageShow> imageShow_;
};

QUICK_TEST_MAIN_WITH_SETUP(panelui_quick, Setup)

#include "quick_main.moc"
