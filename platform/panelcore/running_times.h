// The recording's and the stream's running times. This program counts them
// from the starts it is told of, and runs the switcher's two count-up clocks
// with them (the times its multiview shows: clock 0 recording, clock 1
// streaming); a reading of those clocks sets a running count to the
// switcher's.
#pragma once
#include <QString>

namespace panelcore {

enum class RunningTime { Record = 0, Stream = 1 };

// Zeroes and runs the count and the switcher's clock.
void startRunningTime(RunningTime which);
// Stops the count and zeroes the switcher's clock.
void stopRunningTime(RunningTime which);
bool runningTimeRuns(RunningTime which);
// Seconds since the start; 0 while stopped.
int runningSeconds(RunningTime which);
// Sets both switcher clocks to run or stand as the counts do: when the
// network side starts (a program started again after a crash finds controld's
// clocks running for the recording and the stream that ended with the old
// one) and when controld came back (a restart loses what it was told).
// `timeoutMs`: how long each request may hold the link's queue waiting for
// its answer (0: the link's time).
void sendRunningTimes(int timeoutMs = 0);
// A clock request of the window (`setRecordTimeStart`): the state and the
// clock by their UiprocEnum names. controld runs a clock at any state but 0,
// so a stop (E_PVW_SWITCH_STOP) goes as 0 whatever the enum's numbers, and
// a running stream's state (E_PVW_SWITCH_STREAM) as 1.
void setSwitcherClock(int state, int clock);
// The switcher's count of a clock (its 0xF1 0xB2 block); ignored while stopped.
void setRunningSecondsFromDevice(RunningTime which, int seconds);
// "000:00:00": hours in three digits, as the multiview shows them.
QString runningTimeText(int seconds);

}  // namespace panelcore
