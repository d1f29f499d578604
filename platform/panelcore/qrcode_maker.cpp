/*
 * Renders the text of an image request as a QR code by encoding it with libqrencode and painting
 * each dark module as a square block of black pixels into a greyscale image.
 */
#include "qrcode_maker.h"

#include <qrencode.h>

#include "panelcore_probe.h"

QRCodeMaker::QRCodeMaker() : QQuickImageProvider(QQuickImageProvider::Image) {
  PanelcoreProbe::instance().record(QStringLiteral("create QRCodeMaker"));
}

QImage QRCodeMaker::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  QImage image;
  QByteArray text = id.toUtf8();
  QRcode* code = text.isEmpty() ? nullptr : QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (code) {
    const int modules = code->width + 2 * kQuietModules;
    const int wanted = requestedSize.width() > 0 ? qMin(requestedSize.width(), kMaxWidth) : kDefaultWidth;
    // Whole pixels per module keep the edges sharp, so the image may miss the wanted width: 21
    // modules plus 8 quiet ones at 260 give scale 8 and 232 pixels.
    const int scale = qMax(1, wanted / modules);
    image = QImage(modules * scale, modules * scale, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
      for (int x = 0; x < code->width; ++x) {
        if (!(code->data[y * code->width + x] & 1)) continue;  // bit 0: dark module
        for (int dy = 0; dy < scale; ++dy) {
          uchar* line = image.scanLine((y + kQuietModules) * scale + dy);
          std::fill_n(line + (x + kQuietModules) * scale, scale, uchar(0));
        }
      }
    }
    QRcode_free(code);
  }
  if (size) *size = image.size();
  return image;
}
