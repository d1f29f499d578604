// Files of the media library shared by the stand-in's objects: the USB disk's
// folders by material kind, their file lists, the players' current files and
// a worker for the calls that wait (answers come back on the caller's thread).
#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace panelcore {

// The mounted USB disk's path, empty when none.
QString udiskPath();
// Folder of a material kind (E_METERIAL_*) on the disk, with a final "/";
// videos by orientation (E_METERIAL_ORI_H material, E_METERIAL_ORI_V the
// engine's recordings). Empty without a disk.
QString materialFolder(int kind, int orientation);
// Every folder the library lists (made by initUdiskPath).
QStringList materialFolders();
// Names of the regular files of that kind in `folder`, sorted as the lists show them.
QStringList materialFiles(const QString& folder, int kind);
// Lists a kind to `target`: one `sigFileInfo` per file, then `sigFileInfoFinish`.
// Returns the count, -1 while the folder is not there.
int listMaterial(QObject* target, int kind, int orientation);

// Current file of a player source (E_SIGNAL_VIDEO1, E_SIGNAL_AUDIO).
void storePlayerSource(int kind, int index, const QString& path);
QString playerSourcePath(int kind);
int playerSourceIndex(int kind);

// Video seeks asked of the engine: how many so far and the last target, so
// that a position going back to 0 after a seek is not taken for a file's end.
void noteVideoSeek(int seconds);
int videoSeekCount();
int lastVideoSeek();

// Length of a media file in milliseconds (0 when it cannot be read).
int mediaDurationMs(const QString& path);

// Runs `work` on a worker thread, then `done` with its result on `context`'s
// thread (dropped when `context` is gone by then).
void runOnWorker(QObject* context, std::function<QVariant()> work, std::function<void(const QVariant&)> done);

// Emits `signal` on every live object of class `type`.
void emitOnAll(const char* type, const char* signal, const QVariantList& args = {});

// The picture of slot `slot` (1-8) of a kind ("background", "logo", "still")
// as the screens are given it: empty for an empty slot, and for one whose
// stored name now holds something other than a file (a FIFO or a device a
// screen's picture would wait on or read without end, or a folder).
QString slotPicture(const char* kind, int slot);
// Picture slots 1..8 of a kind holding a file.
QList<int> filledSlots(const char* kind);

}  // namespace panelcore
