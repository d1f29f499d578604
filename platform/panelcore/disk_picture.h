// "image://diskpicture/<path>": a picture file the screens show by its name
// (a USB disk's picture, a slot's picture, a stored scene picture), read
// through the descriptor opened for it (disk_files.h) rather than by the
// screens' own open of the name. A FIFO, a device or a folder under the name,
// also one put there after the name was listed, gives no picture at once
// instead of holding the screens' picture loader until a writer comes.
#pragma once
#include <QQuickImageProvider>
#include <QString>

class DiskPicture : public QQuickImageProvider {
 public:
  static constexpr const char* kId = "diskpicture";
  DiskPicture();
  // `id` is the percent-encoded path, then optionally "?" and a revision
  // that only makes the screens load the picture anew.
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
  // The source the screens load `path` with (the same as the screens build
  // in QML); `revision` other than 0 goes after the path.
  static QString url(const QString& path, int revision = 0);
};
