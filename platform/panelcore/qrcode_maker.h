// "image://QRCodeMaker/<text>": the QR code of the text, black modules on white
// with a quiet zone of four modules, scaled to the requested width (260 pixels
// when none is asked for, at most kMaxWidth). A text that cannot be encoded
// gives a null image.
#pragma once
#include <QQuickImageProvider>

class QRCodeMaker : public QQuickImageProvider {
 public:
  QRCodeMaker();
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  static constexpr int kQuietModules = 4;
  static constexpr int kDefaultWidth = 260;
  static constexpr int kMaxWidth = 4096;  // beyond any screen of the device
};
