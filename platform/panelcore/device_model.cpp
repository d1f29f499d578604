#include "device_model.h"

#include <QHash>
#include <QSettings>
#include <memory>

#include "devroot.h"

namespace panelcore {
namespace {

// One settings object for the file of the current device root (tests change
// the root between cases); writes reach the file at once.
QSettings& settings() {
  static std::unique_ptr<QSettings> current;
  const QString path = QString::fromStdString(device_path("/usr/sddata/panelcore.ini"));
  if (!current || current->fileName() != path) current = std::make_unique<QSettings>(path, QSettings::IniFormat);
  return *current;
}

QHash<QString, QVariant>& liveValues() {
  static QHash<QString, QVariant> values;
  return values;
}

}  // namespace

void keepLive(const QString& key, const QVariant& value) { liveValues().insert(key, value); }

QVariant live(const QString& key) { return liveValues().value(key); }

QVariant stored(const QString& key, const QVariant& fallback) { return settings().value(key, fallback); }

void store(const QString& key, const QVariant& value) {
  settings().setValue(key, value);
  settings().sync();
}

QVariant take(const QString& key, const QVariant& fallback) {
  const QVariant value = settings().value(key, fallback);
  settings().remove(key);
  settings().sync();
  return value;
}

void forget() {
  settings().clear();
  settings().sync();
}

void forgetGroup(const QString& group) {
  settings().remove(group);
  settings().sync();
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
