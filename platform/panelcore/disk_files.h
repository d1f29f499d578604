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

}  // namespace panelcore
