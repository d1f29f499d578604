#include "disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>

#include "disk_folder.h"
#include "regular_file.h"

namespace panelcore {

bool isRegularFile(const QString& path) { return is_regular_file(QFile::encodeName(path).constData()); }

bool isSpecialFile(const QString& path) { return is_special_file(QFile::encodeName(path).constData()); }

bool openRegularFile(QFile& file, const QString& path) {
  file.close();
  const int fd = open_regular_file(QFile::encodeName(path).constData());
  if (fd < 0) return false;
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

bool isPlainName(const QByteArray& name) {
  return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

bool writeAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

DiskFolder::DiskFolder(const QString& disk, const QString& relative)
    : fd_(open_disk_folder(QFile::encodeName(disk).constData(), QFile::encodeName(relative).constData())) {}

DiskFolder::~DiskFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool DiskFolder::copyIn(const QString& from, const QString& name) const {
  const QByteArray leaf = QFile::encodeName(name);
  QFile in;
  if (fd_ < 0 || !isPlainName(leaf) || !openRegularFile(in, from)) return false;
  // Written beside the name, made new where nothing is (a link left there
  // goes first, never what it leads to), and renamed over the name once
  // whole: a rename replaces a link, never writes through it.
  const QByteArray part = leaf + ".part";
  ::unlinkat(fd_, part.constData(), 0);
  const int out = ::openat(fd_, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return false;
  QByteArray buffer(kCopyChunk, Qt::Uninitialized);
  bool ok = true;
  for (qint64 n; ok && (n = in.read(buffer.data(), buffer.size())) != 0;)
    ok = n > 0 && writeAll(out, buffer.constData(), n);
  ok = ::close(out) == 0 && ok;
  ok = ok && ::renameat(fd_, part.constData(), fd_, leaf.constData()) == 0;
  if (!ok) ::unlinkat(fd_, part.constData(), 0);
  return ok;
}

}  // namespace panelcore
