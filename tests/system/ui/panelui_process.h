// Runs panelui as a child process with its standard output and error in one
// pipe, in a
// device root with the given stored start-up time (-11 skips the HDMI-output
// wait, which no engine on this machine ends early).
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

class PanelUiProcess {
 public:
  // `env` entries ("NAME=value") are added to the current environment.
  PanelUiProcess(const std::string& program, const std::string& deviceRoot, const std::vector<std::string>& env,
                 int sdkInitTime = -11);
  ~PanelUiProcess();  // kills the child if it still runs

  // Reads standard error until `text` has appeared; false on time-out or end of output.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout);
  const std::string& output() const { return output_; }
  pid_t pid() const { return child_.pid(); }
  bool running();
  // Sends `sig` and reaps; returns the wait status (-1 without a child).
  int terminate(int sig = SIGTERM);

 private:
  Child child_;
  int fd_ = -1;
  std::string output_;
};
