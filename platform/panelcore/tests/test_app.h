// One application object for every test of a binary (Qt allows one per
// process); offscreen unless a platform is named.
#pragma once
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <functional>

inline void ensureTestApp() {
  static int argc = 1;
  static char name[] = "qt_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// Processes events until done() holds; false after ms.
inline bool until(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(2000);
  }
  return true;
}
