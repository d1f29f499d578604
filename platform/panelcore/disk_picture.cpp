/*
 * Serves pictures to QML by percent-encoded path. The path is decoded, opened as a regular file
 * only, and read through that open file, scaled while decoding.
 */
#include "disk_picture.h"

#include <QFile>
#include <QImageReader>
#include <QUrl>

#include "disk_files.h"

DiskPicture::DiskPicture() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage DiskPicture::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  // The revision is cut off before decoding, so a question mark within the path, encoded as %3F,
  // stays part of it.
  const QString path = QUrl::fromPercentEncoding(id.section(QLatin1Char('?'), 0, 0).toUtf8());
  QFile file;
  if (!panelcore::openRegularFile(file, path)) return QImage();
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  // The caller is told the picture's full size, not the scaled one.
  if (size) *size = full;
  // Decoded at the size asked for (one side alone keeps the proportions).
  if (full.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
    // A 4000x3000 picture asked for at width 400 gets height 3000 * 400 / 4000 = 300; qMax keeps a
    // very flat picture from rounding to 0.
    QSize scaled = full;
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
      scaled.scale(requestedSize, Qt::KeepAspectRatio);
    else if (requestedSize.width() > 0)
      scaled = QSize(requestedSize.width(), qMax(1, full.height() * requestedSize.width() / qMax(1, full.width())));
    else
      scaled = QSize(qMax(1, full.width() * requestedSize.height() / qMax(1, full.height())), requestedSize.height());
    reader.setScaledSize(scaled);
  }
  return reader.read();
}

QString DiskPicture::url(const QString& path, int revision) {
  QString source =
      QStringLiteral("image://%1/").arg(QLatin1String(kId)) + QString::fromLatin1(QUrl::toPercentEncoding(path));
  if (revision != 0) source += QStringLiteral("?r=%1").arg(revision);
  return source;
}
