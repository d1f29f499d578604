// Files whose names come from a USB disk or a user, read as what they are. A
// FIFO under such a name would hold the window's open until a writer came,
// and a device node (or a link to one) may never end: such a name counts as
// no file, and nothing opens it in a way that waits.
#pragma once
#include <QFile>
#include <QString>
#include <QStringList>

namespace panelcore {

// Whether path names a regular file (a link counts as what it leads to).
bool isRegularFile(const QString& path);
// Whether path names something that is there but is no regular file: a FIFO,
// a device node, a folder, or a link to one of them.
bool isSpecialFile(const QString& path);
// Opens `file` for reading on path when it is a regular file; false, with
// `file` closed, for anything else. The open never waits.
bool openRegularFile(QFile& file, const QString& path);
// The readable regular files of `folder` whose names match `patterns`, by name.
QStringList regularFiles(const QString& folder, const QStringList& patterns);

// A folder of the USB disk written into. What the disk holds is never
// followed out of it: a folder name that is a link (to a folder of the
// device, say) is refused, and so is a file name that is a link (to a device
// node or a file of the device): it is neither written through nor replaced.
class DiskFolder {
 public:
  // The folder `relative` ("kova-log", "kova-quarn/logo/") of the disk mounted
  // at `disk`, made one part at a time where missing; not open when a part
  // is a link or no folder.
  DiskFolder(const QString& disk, const QString& relative);
  ~DiskFolder();
  DiskFolder(const DiskFolder&) = delete;
  DiskFolder& operator=(const DiskFolder&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Copies the regular file `from` in as `name`, in place of what the folder
  // held under that name once the copy is whole and on the disk. False, with
  // what the folder held kept, when `from` is no regular file, `name` is no
  // plain name or holds anything but a regular file there (a link, a folder,
  // a FIFO), or the copy fails (a full disk).
  bool copyIn(const QString& from, const QString& name) const;

 private:
  int fd_ = -1;
};

}  // namespace panelcore
