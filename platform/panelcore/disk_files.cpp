/*
 * Opens, lists and copies files only when they prove to be regular ones. Names are turned into the
 * file system's encoding and checked by lower-level helpers, and Qt then works on the descriptor
 * they return. Copying to a disk goes through a folder descriptor held for the object's lifetime,
 * so the folder is not looked up by name again.
 */
#include "disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>

#include "disk_folder.h"
#include "regular_file.h"
#include "replace_file.h"

namespace panelcore {

bool isRegularFile(const QString& path) { return is_regular_file(QFile::encodeName(path).constData()); }

bool isSpecialFile(const QString& path) { return is_special_file(QFile::encodeName(path).constData()); }

bool openRegularFile(QFile& file, const QString& path) {
  file.close();
  const int fd = open_regular_file(QFile::encodeName(path).constData());
  if (fd < 0) return false;
  // AutoCloseHandle makes the QFile own the descriptor from here on; when this open fails it is
  // still ours to close.
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  return false;
}

QStringList regularFiles(const QString& folder, const QStringList& patterns) {
  if (folder.isEmpty()) return {};
  const QDir dir(folder);
  QStringList names = dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name);
  // A link to a FIFO or a device node passes the filter above.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const QString& name) { return !isRegularFile(dir.filePath(name)); }),
              names.end());
  return names;
}

namespace {

constexpr int kCopyChunk = 1 << 16;

}  // namespace

// A failed open leaves a negative descriptor, which copyIn refuses and the destructor skips.
DiskFolder::DiskFolder(const QString& disk, const QString& relative)
    : fd_(open_disk_folder(QFile::encodeName(disk).constData(), QFile::encodeName(relative).constData())) {}

DiskFolder::~DiskFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool DiskFolder::copyIn(const QString& from, const QString& name) const {
  QFile in;
  if (fd_ < 0 || !openRegularFile(in, from)) return false;
  // Written beside the name and renamed over it once whole and on the disk.
  FileReplacement out(fd_, QFile::encodeName(name).constData());
  QByteArray buffer(kCopyChunk, Qt::Uninitialized);
  // A read of 0 bytes is the end of the file and a negative count an error, which returns before
  // the commit.
  for (qint64 n; (n = in.read(buffer.data(), buffer.size())) != 0;)
    if (n < 0 || !out.write(buffer.constData(), size_t(n))) return false;
  return out.commit();
}

}  // namespace panelcore
