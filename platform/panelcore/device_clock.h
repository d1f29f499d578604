// The device's clock as the date page sets it: the host's clock moved by a
// kept offset, read in the device's own zone (index 0-24: "UTC-12" ...
// "UTC+12"), both kept in the device model. Setting it never touches the
// machine running the program.
#pragma once
#include <QDateTime>
#include <QString>

namespace panelcore {

constexpr int kZoneCount = 25;
constexpr int kZoneUtc = 12;  // index of "UTC+0"

int deviceZoneIndex();
QDateTime deviceLocalTime();
// The clock as the screens show it: "yyyy-MM-dd HH:mm:ss".
QString deviceClockText();
// Keeps the offset that makes the device's local time read `date` and
// `time` where it read `current` (a reading of deviceLocalTime(): the parts
// not set are taken from it, milliseconds included).
void setDeviceLocalTime(const QDateTime& current, const QDate& date, const QTime& time);

}  // namespace panelcore
