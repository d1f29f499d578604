/*
 * Derives the device's time from the host's UTC clock, a stored offset in seconds and a stored
 * zone index.
 */
#include "device_clock.h"

#include "device_model.h"

namespace panelcore {

int deviceZoneIndex() { return stored("timezone", kZoneUtc).toInt(); }

QDateTime deviceLocalTime() {
  const qint64 offset = stored("clockOffsetSeconds", 0).toLongLong();
  QDateTime utc = QDateTime::currentDateTimeUtc().addSecs(offset);
  // Index 20 gives (20 - 12) * 3600 = 28800 seconds, which is UTC+8.
  return utc.toOffsetFromUtc((deviceZoneIndex() - kZoneUtc) * 3600);
}

QString deviceClockText() { return deviceLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void setDeviceLocalTime(const QDateTime& current, const QDate& date, const QTime& time) {
  const QDateTime wanted(date, time, Qt::OffsetFromUTC, current.offsetFromUtc());
  // The difference is added to the old offset because current already contains it.
  store("clockOffsetSeconds", stored("clockOffsetSeconds", 0).toLongLong() + current.secsTo(wanted));
}

}  // namespace panelcore
