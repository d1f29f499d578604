#include "disk_files.h"

#include <unistd.h>

#include <QDir>
#include <algorithm>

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

}  // namespace panelcore
