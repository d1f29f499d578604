/*
 * Collects a child's arguments, environment and descriptor changes through chained calls; start()
 * then turns them into the arrays and ordered file actions that posix_spawnp takes. It works on
 * copies and leaves the Spawn unchanged.
 */
#include "spawn_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

extern char** environ;

namespace {

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

size_t envCount() {
  size_t n = 0;
  while (environ[n]) ++n;
  return n;
}

// The pointers lead into the strings themselves, so the vector must outlive the result and not
// change meanwhile; the closing null marks the end of the array for exec.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Spawn& Spawn::env(const std::vector<std::string>& entries) {
  added_.insert(added_.end(), entries.begin(), entries.end());
  return *this;
}

Spawn& Spawn::wholeEnv(std::vector<std::string> entries) {
  whole_ = std::move(entries);
  replaceEnv_ = true;
  return *this;
}

Spawn& Spawn::outputTo(const std::string& log, bool append) {
  log_ = log;
  append_ = append;
  return *this;
}

Spawn& Spawn::outputTo(int fd) {
  outputFd_ = fd;
  return *this;
}

Spawn& Spawn::giveDescriptor(int fd, int as) {
  given_.emplace_back(fd, as);
  return *this;
}

Spawn& Spawn::closeInChild(int fd) {
  closed_.push_back(fd);
  return *this;
}

Child Spawn::start() const {
  std::vector<std::string> env = replaceEnv_ ? whole_ : std::vector<std::string>(environ, environ + envCount());
  // Each entry added takes the place of the one of its name: the last added wins.
  for (const std::string& a : added_) {
    // With A=1 and B=2 inherited, then A=3 and A=4 added, the child gets B=2 and A=4.
    env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return nameOf(e) == nameOf(a); }),
              env.end());
    env.push_back(a);
  }
  std::vector<std::string> args = argv_;
  std::vector<char*> argp = pointers(args), envp = pointers(env);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (!log_.empty()) {
    const int flags = O_WRONLY | O_CREAT | (append_ ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log_.c_str(), flags, 0644);
    // Both streams share one open file and so one offset, which keeps them from overwriting each
    // other.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  } else if (outputFd_ >= 0) {
    posix_spawn_file_actions_adddup2(&files, outputFd_, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, outputFd_, STDERR_FILENO);
  }
  // File actions run in the order added: the output is in place before these, and the closes come
  // last, so a descriptor can be given under another number and then closed.
  for (const auto& [fd, as] : given_) posix_spawn_file_actions_adddup2(&files, fd, as);
  for (const int fd : closed_) posix_spawn_file_actions_addclose(&files, fd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A signal ignored here would stay ignored across exec, so these two are reset to their default
  // action.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argp[0], &files, &attributes, argp.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (error != 0) {
    ADD_FAILURE() << "cannot start " << argp[0] << ": " << strerror(error);
    return Child();
  }
  return Child(pid);
}
