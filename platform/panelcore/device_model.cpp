#include "device_model.h"

#include <QSettings>

#include "devroot.h"

namespace panelcore {
namespace {

QString settingsPath() { return QString::fromStdString(device_path("/usr/sddata/panelcore.ini")); }

QVariant stored(const char* key, const QVariant& fallback) {
  QSettings settings(settingsPath(), QSettings::IniFormat);
  return settings.value(key, fallback);
}

void store(const char* key, const QVariant& value) {
  QSettings settings(settingsPath(), QSettings::IniFormat);
  settings.setValue(key, value);
  settings.sync();
}

}  // namespace

int sdkInitTime() {
  bool ok = false;
  int seconds = stored("sdkInitTime", kDefaultSdkInitTime).toInt(&ok);
  return ok ? seconds : kDefaultSdkInitTime;
}

void setSdkInitTime(int seconds) { store("sdkInitTime", seconds); }

QString language() { return stored("language", QStringLiteral("EN")).toString(); }

void setLanguage(const QString& language) { store("language", language); }

}  // namespace panelcore
