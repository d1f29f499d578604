// SIGTERM (a service manager's stop, scripts/run's Ctrl-C), SIGINT, SIGHUP and
// SIGQUIT (a terminal's Ctrl-\, which would otherwise end it at once with the
// panel's lamps and clocks left running) end the event loop with status 0
// instead of the process at once: the program then ends as it does when its
// display goes, with the engine stopped at exit (the recording finished) and
// the panel told what stopped.
#pragma once

#include <memory>

class QSocketNotifier;

class StopSignals {
 public:
  // Needs the application object. Installs the handler for each of the
  // signals that the program was not started with ignored: a shell that
  // starts it in the background with SIGINT ignored, or nohup with SIGHUP
  // ignored, means it to stay deaf to them.
  StopSignals();
  // The handler stays: a signal that comes again while the program ends
  // (its end's waits are each bounded) is taken and left unread.
  ~StopSignals();

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};
