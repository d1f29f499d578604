#include "stored_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSet>
#include <QSharedPointer>
#include <cerrno>
#include <cstring>

#include "replace_file.h"

#include "disk_picture.h"

namespace panelcore {
namespace {

QSet<QString>& pending() {
  static QSet<QString> paths;
  return paths;
}

QHash<QString, int>& revisions() {
  static QHash<QString, int> counts;
  return counts;
}

// The picture is encoded whole first and replaces the file only once all of
// it is on the storage: a store the storage cuts keeps the picture before,
// and a link at the name is refused, never written through. The store is
// over either way: from now on the picture is what the file holds.
bool writePicture(const QString& path, const QImage& image) {
  pending().remove(path);
  QByteArray png;
  QBuffer buffer(&png);
  bool ok = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG");
  errno = 0;
  ok = ok && QDir().mkpath(QFileInfo(path).absolutePath()) &&
       replace_file(QFile::encodeName(path).constData(), png.constData(), size_t(png.size()));
  if (!ok) qWarning("picture %s not stored: %s", qPrintable(path), errno ? strerror(errno) : "no picture");
  return ok;
}

}  // namespace

QString storedPictureUrl(const QString& path) {
  if (!pending().contains(path) && !QFile::exists(path)) return QString();
  // Read by the screens through the library, never by their own open of the name.
  return DiskPicture::url(path, revisions().value(path));
}

bool storePicture(QObject* context, const QString& path, QObject* item) {
  pending().insert(path);
  ++revisions()[path];
  auto* quickItem = qobject_cast<QQuickItem*>(item);
  const QSize size = quickItem ? QSize(int(quickItem->width()), int(quickItem->height())) : QSize();
  QSharedPointer<QQuickItemGrabResult> grab = quickItem && size.isValid() ? quickItem->grabToImage() : nullptr;
  if (!grab) {
    // Nothing to grab (no item, or it is not on a shown window): stored all
    // the same, with a plain picture rather than none.
    QImage blank(size.isValid() ? size : QSize(16, 9), QImage::Format_RGB32);
    blank.fill(Qt::black);
    return writePicture(path, blank);
  }
  QObject::connect(grab.data(), &QQuickItemGrabResult::ready, context,
                   [path, grab] { writePicture(path, grab->image()); });
  return true;
}

void removePicture(const QString& path) {
  pending().remove(path);
  QFile::remove(path);
}

}  // namespace panelcore
