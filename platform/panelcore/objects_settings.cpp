// Date, time and zone of the settings pages. The device keeps its own clock
// as an offset to the host's clock and its own zone, both in the device
// model: setting them never touches the machine running the program.
#include <QDateTime>

#include "device_model.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

constexpr int kZoneCount = 25;
constexpr int kZoneUtc = 12;  // index of "UTC+0"

int zoneIndex() { return stored("timezone", kZoneUtc).toInt(); }

// The device's local time: the host's UTC moved by the kept offset and zone.
QDateTime deviceLocal() {
  const qint64 offset = stored("clockOffsetSeconds", 0).toLongLong();
  QDateTime utc = QDateTime::currentDateTimeUtc().addSecs(offset);
  return utc.toOffsetFromUtc((zoneIndex() - kZoneUtc) * 3600);
}

// Keeps the offset that makes the device's local time read `wanted` (whole
// seconds: `wanted` carries the current milliseconds).
void keepLocal(const QDateTime& current, const QDate& date, const QTime& time) {
  QDateTime wanted(date, time, Qt::OffsetFromUTC, current.offsetFromUtc());
  const qint64 shift = current.secsTo(wanted);
  store("clockOffsetSeconds", stored("clockOffsetSeconds", 0).toLongLong() + shift);
}

bool number(const QString& text, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok;
}

}  // namespace

bool CUiSystemSet_VESK_Desktop::getSystemTimeAutoSync() {
  return call("getSystemTimeAutoSync", {}, stored("timeAutoSync", false)).toBool();
}

void CUiSystemSet_VESK_Desktop::initNtpdService() {
  call("initNtpdService");
  if (stored("timeAutoSync", false).toBool()) store("clockOffsetSeconds", 0);
}

void CUiSystemSet_VESK_Desktop::setSystemTimeAutoSync(bool on) {
  call("setSystemTimeAutoSync", {on});
  store("timeAutoSync", on);
}

bool CUiSystemSet_VESK_Desktop::setSystemDate(const QString& year, const QString& month, const QString& day) {
  call("setSystemDate", {year, month, day});
  int y = 0, m = 0, d = 0;
  if (!number(year, y) || !number(month, m) || !number(day, d) || !QDate::isValid(y, m, d)) return false;
  const QDateTime current = deviceLocal();
  keepLocal(current, QDate(y, m, d), current.time());
  return true;
}

bool CUiSystemSet_VESK_Desktop::setSystemTime(const QString& hour, const QString& minute, const QString& second) {
  call("setSystemTime", {hour, minute, second});
  int h = 0, m = 0, s = 0;
  if (!number(hour, h) || !number(minute, m) || !number(second, s) || !QTime::isValid(h, m, s)) return false;
  const QDateTime current = deviceLocal();
  keepLocal(current, current.date(), QTime(h, m, s, current.time().msec()));
  return true;
}

bool CUiSystemSet_VESK_Desktop::setTimezone(int index) {
  call("setTimezone", {index});
  if (index < 0 || index >= kZoneCount) return false;
  store("timezone", index);
  return true;
}

int CUiSystemSet_VESK_Desktop::getTimezoneOffset() {
  return call("getTimezoneOffset", {}, (kZoneUtc - zoneIndex()) * 60).toInt();
}

QString CUiSystemSet_VESK_Desktop::getSystemDateTime() {
  return call("getSystemDateTime", {}, deviceLocal().toString("yyyy-MM-dd HH:mm:ss")).toString();
}

void CUiSystemSet_VESK_Desktop::setKeyBrightness(int brightness) {
  call("setKeyBrightness", {brightness});
  store("keyBrightness", qBound(0, brightness, 100));
}
