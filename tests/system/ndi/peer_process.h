// The sender peer as a child process: started with its standard input on a
// pipe (closing it ends the peer) and its standard output read for "ready".
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "child_process.h"

class SenderPeer {
 public:
  SenderPeer(const std::string& program, const std::vector<std::string>& args);
  ~SenderPeer();  // closes the pipe and waits for the peer
  SenderPeer(const SenderPeer&) = delete;
  SenderPeer& operator=(const SenderPeer&) = delete;

  // The source name the peer printed with "ready"; empty when it did not
  // say so within timeout_ms.
  std::string waitReady(int timeout_ms);
  int stop();  // the exit status

 private:
  Child child_;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
};
