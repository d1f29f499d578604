// A program a test started, and the one way tests signal and reap it. With
// no child (it could not be started, or it was reaped already) nothing is
// sent: kill() reads -1 as "every process this one may signal" and 0 as "my
// whole process group", and waitpid() reads -1 as "any child".
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

class Child {
 public:
  Child() = default;
  // A child this process started itself (fork's pid; <= 0 owns nothing).
  explicit Child(pid_t forked) : pid_(forked > 0 ? forked : -1) {}
  ~Child();  // a child still running is killed (SIGKILL) and reaped
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Whether there is a child not reaped yet.
  explicit operator bool() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Sends sig; false, and nothing sent, without a child.
  bool signal(int sig) const;
  // Whether it still runs; once it ended it is reaped (its status kept for wait).
  bool running();
  // Waits for its end, at most ms (ms < 0: as long as it takes): its wait
  // status, or -1 without a child or while it still runs.
  int wait(int ms = -1);
  // Waits for its end as long as it takes and fills `usage` with what it
  // used (its CPU times): its wait status, or -1 (usage zeroed) without a
  // child.
  int waitWithUsage(rusage* usage);
  // SIGKILL and the wait: its wait status, or -1 without a child.
  int kill();

 private:
  void reaped(int status);

  pid_t pid_ = -1;
  int status_ = -1;  // once reaped
};

// A signal to a process the test knows only by the pid a program it started
// reported (scripts/run's programs), refused (false) for pid <= 0.
bool signalReported(pid_t pid, int sig);
