/*
 * Turns a material kind into a folder and name patterns through one table that both the path
 * building and the listing consult, so a kind missing from it gives an empty path and no files.
 * Listings are gathered during the call but delivered to the target afterwards as queued signals.
 * Work that waits goes to the global thread pool and its result returns through the application's
 * event loop, so both kinds of answer need that loop running. Player sources are kept through
 * store and stored under keys built from the kind.
 */
#include "media_library.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

#include "castkit_api.h"
#include "demux.h"
#include "device_model.h"
#include "disk_files.h"
#include "panelcore_probe.h"
#include "uiproc_enum.h"

namespace panelcore {

namespace {

// The library's folder on the disk, beside the engine's recordings.
constexpr const char* kLibraryFolder = "/kova-quarn/";
constexpr const char* kRecordFolder = "/kova-quarn/record/";

struct KindFolder {
  int kind;
  const char* folder;
  QStringList patterns;
};

const KindFolder kKindFolders[] = {
    {UiprocEnum::E_METERIAL_BG, "background", {"*.bmp", "*.jpg", "*.jpeg"}},
    {UiprocEnum::E_METERIAL_LOGO, "logo", {"*.png", "*.jpg", "*.jpeg"}},
    {UiprocEnum::E_METERIAL_STILL, "overlay", {"*.png", "*.jpg", "*.jpeg"}},
    {UiprocEnum::E_METERIAL_AUDIO, "audio", {"*.mp3"}},
    {UiprocEnum::E_METERIAL_AUDIOEffECT, "effect", {"*.mp3"}},
    {UiprocEnum::E_METERIAL_VIDEO, "video", {"*.mp4"}},
};

const KindFolder* kindFolder(int kind) {
  for (const KindFolder& k : kKindFolders)
    if (k.kind == kind) return &k;
  return nullptr;
}

std::atomic<int> g_videoSeeks{0};
std::atomic<int> g_lastVideoSeek{0};

QString sourceKey(int kind, const char* field) { return QStringLiteral("player/%1/%2").arg(kind).arg(field); }

}  // namespace

QString udiskPath() {
  if (!castkit_is_exist_udisk()) return {};
  const char* path = castkit_get_udisk_path();
  return path ? QString::fromLocal8Bit(path) : QString();
}

QString materialFolder(int kind, int orientation) {
  const QString disk = udiskPath();
  const KindFolder* k = kindFolder(kind);
  if (disk.isEmpty() || !k) return {};
  // Only videos have a second folder; for the other kinds the orientation is ignored.
  if (kind == UiprocEnum::E_METERIAL_VIDEO && orientation == UiprocEnum::E_METERIAL_ORI_V)
    return disk + QLatin1String(kRecordFolder);
  return disk + QLatin1String(kLibraryFolder) + QLatin1String(k->folder) + QLatin1Char('/');
}

QStringList materialFolders() {
  QStringList folders;
  for (const KindFolder& k : kKindFolders) folders.append(materialFolder(k.kind, UiprocEnum::E_METERIAL_ORI_H));
  folders.append(materialFolder(UiprocEnum::E_METERIAL_VIDEO, UiprocEnum::E_METERIAL_ORI_V));
  // Without a disk each path above is empty, so the result is an empty list, not a list of blank
  // paths.
  folders.removeAll(QString());
  return folders;
}

QStringList materialFiles(const QString& folder, int kind) {
  const KindFolder* k = kindFolder(kind);
  if (!k || folder.isEmpty()) return {};
  // Regular files only, each of which opens without waiting.
  QStringList names = regularFiles(folder, k->patterns);
  QCollator collator;
  // Compares runs of digits as numbers, so clip2 comes before clip10.
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(), collator);
  return names;
}

int listMaterial(QObject* target, int kind, int orientation) {
  const QString folder = materialFolder(kind, orientation);
  // -1 sends no signal at all, while an existing but empty folder returns 0 and still gets
  // sigFileInfoFinish with 0.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return -1;
  const QStringList names = materialFiles(folder, kind);
  QVariantList files;
  for (const QString& name : names) {
    const QFileInfo info(folder + name);
    const bool picture = kind == UiprocEnum::E_METERIAL_BG || kind == UiprocEnum::E_METERIAL_LOGO ||
                         kind == UiprocEnum::E_METERIAL_STILL;
    // Pictures get an empty showName; other files lose only the last suffix, so "take.1.mp4" shows
    // as "take.1".
    files.append(QVariantMap{{"fileName", name},
                             {"showName", picture ? QString() : info.completeBaseName()},
                             {"lastModified", info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}});
  }
  // Answered as the library answers: after the call returns, in order.
  QPointer<QObject> guard(target);
  QMetaObject::invokeMethod(
      target,
      [guard, files] {
        for (const QVariant& file : files) {
          // Tested before each signal, since a slot run by the one before may have deleted the
          // target.
          if (!guard) return;
          PanelcoreProbe::emitOn(guard, QStringLiteral("sigFileInfo"), {file});
        }
        if (guard) PanelcoreProbe::emitOn(guard, QStringLiteral("sigFileInfoFinish"), {files.size()});
      },
      Qt::QueuedConnection);
  return files.size();
}

void storePlayerSource(int kind, int index, const QString& path) {
  store(sourceKey(kind, "index"), index);
  store(sourceKey(kind, "path"), path);
}

QString playerSourcePath(int kind) { return stored(sourceKey(kind, "path"), QString()).toString(); }

// -1 when no source was stored for the kind.
int playerSourceIndex(int kind) { return stored(sourceKey(kind, "index"), -1).toInt(); }

void noteVideoSeek(int seconds) {
  // The target is stored before the count rises, so a reader that sees the new count and then
  // reads the target gets this seek's or a later one's.
  g_lastVideoSeek.store(seconds);
  g_videoSeeks.fetch_add(1);
}

int videoSeekCount() { return g_videoSeeks.load(); }

int lastVideoSeek() { return g_lastVideoSeek.load(); }

int mediaDurationMs(const QString& path) {
  AVFormatContext* context = demux_open_file(path.toLocal8Bit().constData());
  if (!context) return 0;
  int ms = 0;
  // The duration is in microseconds: 2500000 / 1000 gives 2500 ms, capped at INT32_MAX. An unknown
  // duration is negative and leaves 0.
  if (demux()->find_stream_info(context, nullptr) >= 0 && context->duration > 0)
    ms = int(std::min<int64_t>(context->duration / (AV_TIME_BASE / 1000), INT32_MAX));
  demux_close_file(&context);
  return ms;
}

// The work runs even if the context has gone meanwhile; only done is skipped. Jobs share the
// pool's threads, so two of them may finish in either order.
void runOnWorker(QObject* context, std::function<QVariant()> work, std::function<void(const QVariant&)> done) {
  QPointer<QObject> guard(context);
  QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
    const QVariant result = work();
    // Checked on the application's thread, where `context` lives and dies.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, done, result] {
          if (guard) done(result);
        },
        Qt::QueuedConnection);
  });
}

void emitOnAll(const char* type, const char* signal, const QVariantList& args) {
  PanelcoreProbe::instance().emitSignal(QLatin1String(type), QLatin1String(signal), args);
}

}  // namespace panelcore
