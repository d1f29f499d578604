// scripts/run as a user starts it, on a tree already built: its programs in a
// fresh device root, its printed lines collected, SIGINT to stop it.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "child_process.h"

class DeviceRun {
 public:
  // Starts the script on `tree` with the device root `root` (made afresh),
  // with the environment entries `env` ("NAME=value") besides.
  DeviceRun(const std::string& script, const std::string& tree, const std::string& root,
            const std::vector<std::string>& env = {});
  ~DeviceRun();  // a script still running is interrupted and reaped
  DeviceRun(const DeviceRun&) = delete;
  DeviceRun& operator=(const DeviceRun&) = delete;

  // Waits until the script has printed `text`; false after ms or once it ended.
  bool waitForOutput(const std::string& text, int ms);
  std::string output() const;
  // The pid it printed for `program` ("<program>: pid N"); -1 when none.
  pid_t programPid(const std::string& program) const;
  // The X display it printed panelui's window on (":N"); empty when none.
  std::string display() const;
  // The programs it reports as started ("pid N" in its lines).
  std::vector<pid_t> programs() const;
  // SIGINT to the script's process group, as a terminal's Ctrl-C sends it;
  // returns the wait status, or -1 when the script is still running after ms.
  int interrupt(int ms);
  // The same SIGINT without the wait; false when the script has ended.
  bool sendInterrupt() { return signalGroup(SIGINT); }
  // A signal to the script's process group, as a terminal sends its Ctrl-C
  // (SIGINT) or Ctrl-\ (SIGQUIT); false when the script has ended.
  bool signalGroup(int sig);
  // A signal to the script alone, as kill(1) from elsewhere sends it.
  bool signalScript(int sig) { return child_.running() && child_.signal(sig); }
  // Waits for the script's end: its wait status, or -1 while it still runs after ms.
  int wait(int ms) { return child_.wait(ms); }

 private:
  Child child_;
  std::string log_;
};

// Whether a process of this id still exists (a zombie counts as gone).
bool processAlive(pid_t pid);
// The processes that still exist (zombies left out) in the sessions these
// processes lead: scripts/run starts each program in a session of its own,
// so these are its programs and whatever they started.
std::vector<pid_t> sessionMembers(const std::vector<pid_t>& leaders);
// A process's name as the kernel keeps it (its comm); empty once it is gone.
std::string processName(pid_t pid);
