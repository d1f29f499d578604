/*
 * Makes firmware packages and a simulated USB disk, and drives the real main window from its
 * update page to the end of the upload. A test calls mountDisk before open, which waits for an
 * enabled Update button. open also sets the window and button that tapUpdate uses without checking
 * them, so it must have returned true first. waitStreamEnd then runs the event loop until the job
 * ends, after which the page's state can be read.
 */
#include "update_window.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>

#include "firmware_stream.h"
#include "main_window.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "udisk_ctrl.h"

namespace update_window {

// The payload follows a 128-byte header: the GUID at byte 0, the payload size in big-endian order
// at bytes 48-51. A payload of 307277 bytes (0x0004B04D) is stored as 00 04 B0 4D.
QByteArray fpgaImage(const QByteArray& payload) {
  static const unsigned char kFpgaGuid[16] = {0x62, 0x05, 0x7F, 0x97, 0x28, 0x63, 0x45, 0xEC,
                                              0x8A, 0x7B, 0xD2, 0xB3, 0x8D, 0x90, 0x14, 0xEC};
  QByteArray header(128, '\0');
  for (int i = 0; i < 16; ++i) header[i] = char(kFpgaGuid[i]);
  const quint32 size = quint32(payload.size());
  for (int i = 0; i < 4; ++i) header[48 + i] = char(size >> (24 - 8 * i));
  header[80] = 1;  // version 1.0
  return header + payload;
}

// The same size and seed give the same bytes, so a test can compare them with the flash. Bits
// 16-23 are taken because the low bits of such a generator repeat after few steps.
QByteArray payload(int size, unsigned seed) {
  QByteArray bytes(size, '\0');
  unsigned x = seed;
  for (int i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = char(x >> 16);
  }
  return bytes;
}

void mountDisk(const TempDeviceRoot& root, const std::string& name, const QByteArray& bytes) {
  root.writeFile("/fake/bin/df", "#!/bin/sh\nexec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
  chmod((root.root() + "/fake/bin/df").c_str(), 0755);
  root.writeFile("/tmp/.scan", "");  // the scan's scratch file goes there
  root.writeFile("/media/udisk0/" + name, bytes.toStdString());
  root.writeFile("/fake/df.txt", "/dev/sdx1 30G 1.0G 29G 4% " + root.root() + "/media/udisk0\n");
  // Copied before setenv, which may invalidate the pointer getenv returned; the fake df is on PATH
  // just for the one call below.
  const std::string path = std::getenv("PATH");
  setenv("PATH", (root.root() + "/fake/bin:" + path).c_str(), 1);
  udisk_ctrl_get_mount_udisk_info();
  setenv("PATH", path.c_str(), 1);
}

Window::Window() = default;

Window::~Window() {
  root_.reset();
  PanelcoreLink::instance().stopNetwork();
}

bool Window::open() {
  givePanelObjects(engine_, imageShow_);
  window_ = openMainWindow(engine_);
  root_.reset(window_);
  if (!window_ || !connectMainWindow(window_)) return false;
  QMetaObject::invokeMethod(root_.get(), "f_loadMenu",
                            Q_ARG(QVariant, QStringLiteral("qrc:/MenuForm_Setting_Update.qml")));
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 20000) {
    settle(100);  // the page's disk poll runs at once
    QObject* page = objectProperty(root_.get(), "currentMenuForm");
    button_ = findItem(qobject_cast<QQuickItem*>(page), QStringLiteral("updateButton"));
    if (button_ && button_->isVisible() && button_->isEnabled()) return true;
  }
  fprintf(stderr, "the update page or its package did not come up\n");
  return false;
}

void Window::tapUpdate() {
  const QPointF at = button_->mapToScene(QPointF(button_->width() / 2, button_->height() / 2));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // Qt's buttons() is the state after the event, so a release no longer holds the left button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, at, window_->mapToGlobal(at.toPoint()), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &event);
  }
}

bool Window::waitStreamEnd(int ms) {
  QElapsedTimer t;
  t.start();
  // The page asks for the update 300 ms after the tap; the stream runs from then on.
  auto asked = [] {
    for (const QString& call : PanelcoreProbe::instance().calls())
      if (call.contains(QLatin1String("start_upgrade_software"))) return true;
    return false;
  };
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The job is looked at only once the request is recorded, so its state before the tap took
    // effect cannot pass for the end. True means ended, not succeeded.
    if (asked() && panelcore::waitUpdateJob(0)) {
      QCoreApplication::processEvents();  // the stream's answer, if any
      return true;
    }
  }
  return false;
}

QString Window::updateError() const {
  QObject* hint = objectProperty(objectProperty(root_.get(), "loaderMaskHint"), "item");
  // Empty also when no hint is loaded.
  return hint ? hint->property("errorText").toString() : QString();
}

bool Window::upgrading() const { return root_->property("isUpgrading").toBool(); }

}  // namespace update_window
