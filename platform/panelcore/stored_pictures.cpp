#include "stored_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSet>
#include <QSharedPointer>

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

void writePicture(const QString& path, const QImage& image) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  image.save(path, "PNG");
  pending().remove(path);
}

}  // namespace

QString storedPictureUrl(const QString& path) {
  if (!pending().contains(path) && !QFile::exists(path)) return QString();
  // Read by the screens through the library, never by their own open of the name.
  return DiskPicture::url(path, revisions().value(path));
}

void storePicture(QObject* context, const QString& path, QObject* item) {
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
    writePicture(path, blank);
    return;
  }
  QObject::connect(grab.data(), &QQuickItemGrabResult::ready, context,
                   [path, grab] { writePicture(path, grab->image()); });
}

void removePicture(const QString& path) {
  pending().remove(path);
  QFile::remove(path);
}

}  // namespace panelcore
