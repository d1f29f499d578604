// The operator window as the program shows it (offscreen), on the local
// update page, with a simulated USB disk holding one firmware stream
// package, its objects attached to the device and its network side running:
// the Update button is tapped as a finger would, and the stream goes to the
// controld listening on this process's loopback. Shared by the update page's
// system test and its benchmark.
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QString>
#include <memory>
#include <string>

#include "device_root.h"
#include "uiproc_image_show.h"

class QQuickItem;
class QQuickWindow;

namespace update_window {

// An FPGA image for the configuration flash: the 128-byte header (GUID,
// payload size big-endian at 48, device id 0 at 52), then the payload.
QByteArray fpgaImage(const QByteArray& payload);
// Deterministic bytes that do not repeat within a block.
QByteArray payload(int size, unsigned seed);

// The disk "media/udisk0" of the device root, listed by a fake df, with
// `name` holding `bytes`; the engine's disk scan is run once.
void mountDisk(const TempDeviceRoot& root, const std::string& name, const QByteArray& bytes);

class Window {
 public:
  Window();
  ~Window();
  // False (with the reason on stderr) when the window, the page or its
  // package did not come up within 20 s.
  bool open();
  // Presses and releases the Update button at its centre.
  void tapUpdate();
  // Processes events until the stream has ended; false after ms.
  bool waitStreamEnd(int ms);
  // The update hint's failure text, empty while none shows.
  QString updateError() const;
  bool upgrading() const;
  QObject* root() const { return root_.get(); }

 private:
  UiprocImageShow imageShow_;  // outlives the engine, which holds it as "CodeImage"
  QQmlEngine engine_;
  std::unique_ptr<QObject> root_;
  QQuickWindow* window_ = nullptr;
  QQuickItem* button_ = nullptr;
};

}  // namespace update_window
