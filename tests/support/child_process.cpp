/*
 * Holds a child's pid until a wait call reports its end, then swaps it for the wait status. The
 * waiting paths finish in reaped(), which clears the pid, so later calls cannot signal or wait for
 * a number the kernel may have reused.
 */
#include "child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

Child::~Child() { kill(); }

Child::Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, -1)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    kill();
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, -1);
  }
  return *this;
}

void Child::reaped(int status) {
  status_ = status;
  pid_ = -1;
}

bool Child::signal(int sig) const { return pid_ > 0 && ::kill(pid_, sig) == 0; }

bool Child::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  // A failed waitpid also drops the pid and leaves -1 as the status.
  reaped(r == pid_ ? status : -1);
  return false;
}

int Child::wait(int ms) {
  if (pid_ <= 0) return status_;
  if (ms < 0) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    reaped(r == pid_ ? status : -1);
    return status_;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (running()) {
    // The pid is kept on a timeout, so the caller can wait again or kill. With ms 0 the child is
    // checked once.
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

int Child::waitWithUsage(rusage* usage) {
  *usage = rusage{};
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t r;
  while ((r = wait4(pid_, &status, 0, usage)) < 0 && errno == EINTR) {
  }
  reaped(r == pid_ ? status : -1);
  return status_;
}

int Child::kill() {
  if (pid_ <= 0) return -1;
  // If the child has already ended unreaped, the signal changes nothing and wait() returns its
  // original status.
  signal(SIGKILL);
  return wait();
}

bool signalReported(pid_t pid, int sig) { return pid > 0 && ::kill(pid, sig) == 0; }
