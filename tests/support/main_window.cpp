/*
 * Loads the QML window for a test, silences its timers and feeds, and offers helpers to look into
 * it and to let its event loop run. The engine passes through givePanelObjects() before
 * openMainWindow(), since main.qml is loaded there; connectMainWindow() then works on the window
 * returned.
 */
#include "main_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "cglobal_vesk_desktop.h"
#include "disk_picture.h"
#include "image_show_objects.h"
#include "panelcore_link.h"
#include "qrcode_maker.h"

void givePanelObjects(QQmlEngine& engine, UiprocImageShow& imageShow) {
  giveImageShow(engine, imageShow);
  // The engine takes ownership of an image provider, so these are not deleted here.
  engine.addImageProvider(QStringLiteral("QRCodeMaker"), new QRCodeMaker);
  engine.addImageProvider(QLatin1String(DiskPicture::kId), new DiskPicture);
}

QQuickWindow* openMainWindow(QQmlEngine& engine) {
  // The static initialiser registers the types once per process, however many windows are opened.
  static const bool registered = [] {
    CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();
    return true;
  }();
  (void)registered;
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/main.qml")));
  // Null both when creation fails and when the root object is not a QQuickWindow.
  auto* window = qobject_cast<QQuickWindow*>(component.create());
  if (!window) {
    std::fprintf(stderr, "main.qml: %s\n", qPrintable(component.errorString()));
    return nullptr;
  }
  // objectProperty() passes null through, so a missing link in the chain skips the stop.
  if (QObject* tick = objectProperty(objectProperty(window, "windowStart"), "tickTimer"))
    QMetaObject::invokeMethod(tick, "stop");
  if (QObject* feeds = objectProperty(objectProperty(window, "kvuiproc"), "uiprocGetImageShareData"))
    QMetaObject::invokeMethod(feeds, "stopShareImageData");
  window->show();
  return window;
}

bool connectMainWindow(QObject* window) {
  QMetaObject::invokeMethod(objectProperty(window, "kvuiproc"), "f_connectBIZ");
  if (PanelcoreLink::instance().startNetwork()) return true;
  std::fprintf(stderr, "no network side\n");
  return false;
}

QObject* objectProperty(QObject* from, const char* name) {
  return from ? from->property(name).value<QObject*>() : nullptr;
}

QQuickItem* findItem(QQuickItem* item, const QString& name) {
  // A null item ends here too and comes back as null.
  if (!item || item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitForFrame(QQuickWindow* window) {
  QEventLoop loop;
  bool shown = false;
  // With loop as the context object, the lambda runs in the loop's thread even if the frame signal
  // comes from a render thread.
  auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
    shown = true;
    loop.quit();
  });
  // Bounds the wait; shown stays false if the timer ends the loop.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(c);
  return shown;
}
