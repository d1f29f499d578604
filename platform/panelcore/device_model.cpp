#include "device_model.h"

#include <QSettings>

#include "devroot.h"

namespace panelcore {
namespace {

QString settingsPath() { return QString::fromStdString(device_path("/usr/sddata/panelcore.ini")); }

}  // namespace

QVariant stored(const QString& key, const QVariant& fallback) {
  QSettings settings(settingsPath(), QSettings::IniFormat);
  return settings.value(key, fallback);
}

void store(const QString& key, const QVariant& value) {
  QSettings settings(settingsPath(), QSettings::IniFormat);
  settings.setValue(key, value);
  settings.sync();
}

QVariant take(const QString& key, const QVariant& fallback) {
  QSettings settings(settingsPath(), QSettings::IniFormat);
  const QVariant value = settings.value(key, fallback);
  settings.remove(key);
  settings.sync();
  return value;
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
