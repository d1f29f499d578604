// The programs these tests start in a device root: the bridge peer, the
// simulated chips and controld, each with its output in a log file.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "child_process.h"

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts argv[0] with the environment as it is; stdout and stderr to log.
  bool start(const std::vector<std::string>& argv, const std::string& log);
  // The signal (SIGTERM unless given), then the wait (SIGKILL after 5 s);
  // the exit status or 128 + signal.
  int stop(int sig = SIGTERM);
  std::string output() const;
  // Waits up to timeout_ms for text to appear in the output.
  bool waitFor(const std::string& text, int timeout_ms) const;
  pid_t pid() const { return child_.pid(); }

 private:
  Child child_;
  std::string log_;
};

// The bridge peer on a device root: register file and summary inside it.
struct PeerSummary {
  bool read = false;
  std::string json;  // as the peer wrote it
  bool hasNoViolations() const;
  int accepted(const std::string& node) const;
  int requests(const std::string& node) const;
};
bool StartPeer(Process& peer, const std::string& root);
PeerSummary StopPeer(Process& peer, const std::string& root);

bool StartSim(Process& sim, const std::string& root);
// One command through the simulator's FIFO; for "stats"/"log" the file's
// text once written.
std::string SimQuery(const std::string& root, const std::string& verb);
