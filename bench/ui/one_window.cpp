// The reference of panelui's start-up: a program that loads a one-window QML
// file from its resources, the same way (application object, QML engine,
// "qrc:" file compiled ahead of time, event loop).
#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
  qDebug("app_start");
  QApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.load(QUrl(QStringLiteral("qrc:/one_window.qml")));
  return app.exec();
}
