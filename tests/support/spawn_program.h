// Programs a test starts beside itself, started with posix_spawn. Everything
// the child needs (arguments, environment, the files its output goes to) is
// made here before it exists: a child forked from a process with threads and
// then left to allocate or build strings can wait forever on a lock another
// thread held at the fork, before it ever reaches its program.
//
//   Child peer = Spawn({"python3", "peer.py"}).env({"NAME=value"}).outputTo(log).start();
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

class Spawn {
 public:
  // argv[0] is looked up on PATH when it names no folder.
  explicit Spawn(std::vector<std::string> argv) : argv_(std::move(argv)) {}

  // Entries ("NAME=value") added to this process's environment, each in
  // place of the variable of its name.
  Spawn& env(const std::vector<std::string>& entries);
  // The child's whole environment.
  Spawn& wholeEnv(std::vector<std::string> entries);
  // Standard output and error to `log`, emptied first or added to its end.
  Spawn& outputTo(const std::string& log, bool append = false);
  // Standard output and error to a descriptor of this process (a pipe's end).
  Spawn& outputTo(int fd);
  // The descriptor `fd` of this process is the child's descriptor `as`.
  Spawn& giveDescriptor(int fd, int as);
  // The descriptor `fd` of this process, inherited otherwise, is not the child's.
  Spawn& closeInChild(int fd);

  // The child. A program that cannot be run (a missing or unbuilt binary, a
  // wrong path) fails the running test there, with the path and the reason,
  // and gives no child: nothing is ever signalled or waited for in its name.
  // SIGINT and SIGQUIT act on the child as on a program started from a
  // terminal, even where this process ignores them (as bash starts a job in
  // the background).
  Child start() const;

 private:
  std::vector<std::string> argv_;
  std::vector<std::string> added_;
  std::vector<std::string> whole_;
  bool replaceEnv_ = false;
  std::string log_;
  bool append_ = false;
  int outputFd_ = -1;
  std::vector<std::pair<int, int>> given_;
  std::vector<int> closed_;
};
