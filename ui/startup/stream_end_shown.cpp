/*
 * Tells the switcher, as the program ends, that the stream and the recording are over, then waits
 * for its answers. The direct call and the exit handler run the same function, and a static flag
 * lets only the first call that passes its checks do the work.
 */
#include "stream_end_shown.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "panelcore_link.h"
#include "running_times.h"
#include "uiproc_objects.h"

namespace {

using panelcore::RunningTime;

void showAtExit() { showStreamAndRecordingEnded(); }

}  // namespace

void showStreamAndRecordingEnded() {
  static bool shown = false;
  // A return here leaves the flag unset, so a later call can still do the work.
  if (shown || !QCoreApplication::instance() || !PanelcoreLink::instance().networkRunning()) return;
  shown = true;
  // Both are read before anything below is stopped, so they tell what ran on entry.
  const bool streamed = panelcore::runningTimeRuns(RunningTime::Stream);
  const bool recorded = panelcore::runningTimeRuns(RunningTime::Record);
  const bool lampsSent = PanelcoreLink::instance().leavePanel();
  if (!lampsSent && !streamed && !recorded) return;
  // Both clocks: one may run without this program's count (a stream that
  // was on as the window started).
  UiprocDealStream().stopStreamTime();
  UiprocDealRecord().stopRecordTime(true);
  // The steady clock keeps a change of the system time from altering the limit.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowEndLimitMs);
  while (!PanelcoreLink::deviceRecordsTaken()) {
    if (std::chrono::steady_clock::now() > until) {
      fprintf(stderr, "panelui: the switcher did not take the ended program's lamps and clocks within %d ms\n",
              kShowEndLimitMs);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  printf("panelui: the switcher shows the stream and the recording ended and the key lamps idle\n");
}

void showStreamAndRecordingEndedAtExit() {
  static const bool registered = atexit(showAtExit) == 0;
  (void)registered;
}
