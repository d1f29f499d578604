#include "device_model.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <memory>

#include "devroot.h"

namespace panelcore {
namespace {

// One settings object for the file of the current device root (tests change
// the root between cases); writes reach the file at once.
std::unique_ptr<QSettings>& current() {
  static std::unique_ptr<QSettings> object;
  return object;
}

QSettings& settings() {
  const QString path = QString::fromStdString(device_path("/usr/sddata/panelcore.ini"));
  if (!current() || current()->fileName() != path) current() = std::make_unique<QSettings>(path, QSettings::IniFormat);
  return *current();
}

// The settings file is written aside and renamed into place by QSettings,
// which follows a link at its name and would replace what the link leads
// to: a change is refused while the name is no regular file (a link, a
// FIFO, a folder), before it is made, so no later sync can write it either.
bool writable() {
  const QFileInfo file(settings().fileName());
  if (!file.isSymLink() && (!file.exists() || file.isFile())) return true;
  qWarning("panelcore: %s is no regular file: the change is not stored", qPrintable(file.filePath()));
  return false;
}

// The settings object for a change. One whose write failed says so for
// good (and one made while the storage refused the writes it was handed):
// a new one reports the next write.
QSettings& forChange() {
  if (settings().status() == QSettings::AccessError) current().reset();
  return settings();
}

// Writes the changes now; false (printed) when the file could not be
// written whole: the file keeps what it held.
bool synced() {
  settings().sync();
  if (settings().status() != QSettings::AccessError) return true;
  qWarning("panelcore: %s could not be written: the change is not stored", qPrintable(settings().fileName()));
  return false;
}

QHash<QString, QVariant>& liveValues() {
  static QHash<QString, QVariant> values;
  return values;
}

}  // namespace

void keepLive(const QString& key, const QVariant& value) { liveValues().insert(key, value); }

QVariant live(const QString& key) { return liveValues().value(key); }

QVariant stored(const QString& key, const QVariant& fallback) { return settings().value(key, fallback); }

bool store(const QString& key, const QVariant& value) {
  if (!writable()) return false;
  QSettings& s = forChange();
  const bool held = s.contains(key);
  const QVariant before = s.value(key);
  s.setValue(key, value);
  if (synced()) return true;
  // The value read back stays the stored one.
  if (held)
    s.setValue(key, before);
  else
    s.remove(key);
  return false;
}

QVariant take(const QString& key, const QVariant& fallback) {
  const QVariant value = settings().value(key, fallback);
  if (writable()) {
    forChange().remove(key);
    synced();
  }
  return value;
}

bool forget() {
  if (!writable()) return false;
  forChange().clear();
  return synced();
}

bool forgetGroup(const QString& group) {
  if (!writable()) return false;
  forChange().remove(group);
  return synced();
}

int sdkInitTime() {
  bool ok = false;
  int seconds = stored(QStringLiteral("sdkInitTime"), kDefaultSdkInitTime).toInt(&ok);
  return ok ? seconds : kDefaultSdkInitTime;
}

void setSdkInitTime(int seconds) { store(QStringLiteral("sdkInitTime"), seconds); }

QString language() { return stored(QStringLiteral("language"), QStringLiteral("EN")).toString(); }

void setLanguage(const QString& language) { store(QStringLiteral("language"), language); }

}  // namespace panelcore
