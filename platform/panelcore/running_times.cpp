#include "running_times.h"

#include <QElapsedTimer>

#include "panelcore_link.h"
#include "uiproc_enum.h"

namespace panelcore {
namespace {

struct Count {
  QElapsedTimer since;  // invalid while stopped
  qint64 offsetMs = 0;  // the switcher's count when it was read, against `since`
};

Count& count(RunningTime which) {
  static Count counts[2];
  return counts[int(which)];
}

// 0x68 sub 150: run state d0 (0 stopped, else running) of clock d1 (0
// recording, else streaming).
// `timeoutMs`: how long the request may wait for its answer (0: the link's time).
void sendClockState(int state, int clock, int timeoutMs = 0) {
  PanelcoreLink& link = PanelcoreLink::instance();
  ModelKovaQuarn model = link.model();
  if (timeoutMs > 0) model.timeoutMs = timeoutMs;
  link.vesk().setRecordTimeStart(model, state, clock);
}

void setDeviceClock(RunningTime which, int state, int timeoutMs = 0) { sendClockState(state, int(which), timeoutMs); }

}  // namespace

void startRunningTime(RunningTime which) {
  Count& c = count(which);
  c.since.start();
  c.offsetMs = 0;
  setDeviceClock(which, 0);  // zeroed first: a clock already running keeps its count otherwise
  setDeviceClock(which, 1);
}

void stopRunningTime(RunningTime which) {
  count(which).since.invalidate();
  setDeviceClock(which, 0);
}

bool runningTimeRuns(RunningTime which) { return count(which).since.isValid(); }

void sendRunningTimes(int timeoutMs) {
  // Run alone, not zeroed first: a controld that kept its count goes on with it.
  for (RunningTime which : {RunningTime::Record, RunningTime::Stream})
    setDeviceClock(which, runningTimeRuns(which) ? 1 : 0, timeoutMs);
}

void setSwitcherClock(int state, int clock) {
  if (state == UiprocEnum::E_PVW_SWITCH_STOP) state = 0;
  if (state == UiprocEnum::E_PVW_SWITCH_STREAM) state = 1;
  if (clock == UiprocEnum::E_PVW_REC) clock = int(RunningTime::Record);
  if (clock == UiprocEnum::E_PVW_ONAIR || clock == UiprocEnum::E_PVW_SWITCH_STREAM) clock = int(RunningTime::Stream);
  sendClockState(state, clock);
}

int runningSeconds(RunningTime which) {
  const Count& c = count(which);
  return c.since.isValid() ? int((c.since.elapsed() + c.offsetMs) / 1000) : 0;
}

void setRunningSecondsFromDevice(RunningTime which, int seconds) {
  Count& c = count(which);
  if (c.since.isValid()) c.offsetMs = qint64(seconds) * 1000 - c.since.elapsed();
}

QString runningTimeText(int seconds) {
  seconds = qMax(0, seconds);
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 3, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace panelcore
