// Date, time and zone of the settings pages, on the device's own clock
// (device_clock.h).
#include "device_clock.h"
#include "device_model.h"
#include "uiproc_objects.h"

namespace {

using panelcore::kZoneCount;
using panelcore::kZoneUtc;
using panelcore::store;
using panelcore::stored;

// The whole text must be a number: "12a" and empty text give false, with value set to 0.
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
  // With automatic time on, the offset kept for a clock set by hand is dropped; otherwise it
  // stays.
  if (stored("timeAutoSync", false).toBool()) store("clockOffsetSeconds", 0);
}

// Stores the choice only; the offset is reset in initNtpdService.
void CUiSystemSet_VESK_Desktop::setSystemTimeAutoSync(bool on) {
  call("setSystemTimeAutoSync", {on});
  store("timeAutoSync", on);
}

bool CUiSystemSet_VESK_Desktop::setSystemDate(const QString& year, const QString& month, const QString& day) {
  call("setSystemDate", {year, month, day});
  int y = 0, m = 0, d = 0;
  // Checked as a whole before anything changes, so 30 February is refused and the clock stays as
  // it was.
  if (!number(year, y) || !number(month, m) || !number(day, d) || !QDate::isValid(y, m, d)) return false;
  const QDateTime current = panelcore::deviceLocalTime();
  panelcore::setDeviceLocalTime(current, QDate(y, m, d), current.time());
  return true;
}

bool CUiSystemSet_VESK_Desktop::setSystemTime(const QString& hour, const QString& minute, const QString& second) {
  call("setSystemTime", {hour, minute, second});
  int h = 0, m = 0, s = 0;
  if (!number(hour, h) || !number(minute, m) || !number(second, s) || !QTime::isValid(h, m, s)) return false;
  const QDateTime current = panelcore::deviceLocalTime();
  // Keeps the date and the running milliseconds; only hour, minute and second are replaced.
  panelcore::setDeviceLocalTime(current, current.date(), QTime(h, m, s, current.time().msec()));
  return true;
}

bool CUiSystemSet_VESK_Desktop::setTimezone(int index) {
  call("setTimezone", {index});
  // An index outside the zone table is refused and the stored zone stays.
  if (index < 0 || index >= kZoneCount) return false;
  store("timezone", index);
  return true;
}

int CUiSystemSet_VESK_Desktop::getTimezoneOffset() {
  // Minutes, falling as the index rises: one place before kZoneUtc gives 60, one place after it
  // gives -60.
  return call("getTimezoneOffset", {}, (kZoneUtc - panelcore::deviceZoneIndex()) * 60).toInt();
}

QString CUiSystemSet_VESK_Desktop::getSystemDateTime() {
  return call("getSystemDateTime", {}, panelcore::deviceClockText()).toString();
}

void CUiSystemSet_VESK_Desktop::setKeyBrightness(int brightness) {
  call("setKeyBrightness", {brightness});
  // Out-of-range values are clamped, not refused: 120 is stored as 100 and -5 as 0.
  store("keyBrightness", qBound(0, brightness, 100));
}
