// Programs the tests start beside themselves: controld in a device root, the
// Python peers, mosquitto. Each is killed and reaped when its object goes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "child_process.h"

class PeerProcess {
 public:
  // Starts argv[0] with the arguments, standard output and error to `log`,
  // with the extra environment entries ("NAME=value").
  PeerProcess(const std::vector<std::string>& argv, const std::string& log, const std::vector<std::string>& env = {});
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Waits until the log holds `text`; false after ms or when the program ended.
  bool waitForLog(const std::string& text, int ms) const;
  std::string log() const;
  bool running() const;

 private:
  mutable Child child_;
  std::string log_;
};

// The whole text of a file; empty when missing.
std::string readText(const std::string& path);
// Waits until a TCP connection to 127.0.0.1:port succeeds.
bool waitForTcpPort(int port, int ms);
