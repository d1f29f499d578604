#include "stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct StopSignal {
  int number;
  const char* name;
};
constexpr StopSignal kStopSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

// The handler's only work is one write to this pipe; the event loop reads it.
// Made once a process and never closed: a handler may run at any time.
int g_pipe[2] = {-1, -1};

void onStopSignal(int sig) {
  const int saved = errno;
  const char number = char(sig);
  const ssize_t ignored = write(g_pipe[1], &number, 1);  // a full pipe holds a stop already
  (void)ignored;
  errno = saved;
}

const char* nameOf(int sig) {
  for (const StopSignal& s : kStopSignals)
    if (s.number == sig) return s.name;
  return "a stop signal";
}

}  // namespace

StopSignals::StopSignals() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    fprintf(stderr, "panelui: no pipe for the stop signals (%s): they end the program at once\n", strerror(errno));
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QSocketNotifier* notifier = notifier_.get();
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    char sig = 0;
    if (read(g_pipe[0], &sig, 1) != 1) return;
    notifier->setEnabled(false);  // the first stop is the one: any later one stays in the pipe
    printf("panelui: %s: ending in order\n", nameOf(sig));
    QCoreApplication::exit(0);
  });
  for (const StopSignal& s : kStopSignals) {
    struct sigaction action;
    if (sigaction(s.number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(s.number, &action, nullptr);
  }
}

StopSignals::~StopSignals() = default;
