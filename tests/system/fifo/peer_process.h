// The Python web-side peer as a coprocess: one command line in, one result
// line out.
#pragma once
#include <sys/types.h>

#include <string>

#include "child_process.h"

class FifoPeer {
 public:
  FifoPeer();  // runs fifo_peer.py under the current DEVICE_ROOT
  ~FifoPeer();
  FifoPeer(const FifoPeer&) = delete;
  FifoPeer& operator=(const FifoPeer&) = delete;

  // Sends one command; its result line, or "timeout" / "eof".
  std::string ask(const std::string& command, int timeout_ms = 10000);

 private:
  Child child_;
  int to_peer_ = -1;
  int from_peer_ = -1;
  std::string pending_;
};
