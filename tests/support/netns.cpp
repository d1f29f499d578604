/*
 * Moves a process into its own network or mount namespace, directly or in a forked child that runs
 * a test body there. The child's exit code carries the result back: 0 for a pass, 1 for gtest
 * failures, 3 when the namespace could not be entered.
 */
#include "netns.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool writeFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  // The kernel takes an id map in a single write, so a short write counts as failure.
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

bool bringLoopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  // Reads the current flags first, so that setting the new ones keeps the rest.
  bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  close(fd);
  return ok;
}

// New namespaces of the kinds given; without privileges, inside a new user
// namespace that gives us the rights there.
bool enterNamespaces(int kinds, const char* who) {
  if (unshare(kinds) == 0) return true;
  // Read before unshare: inside a new user namespace the ids show as the overflow id until they
  // are mapped.
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | kinds) != 0) {
    fprintf(stderr, "%s: unshare: %s\n", who, strerror(errno));
    return false;
  }
  // Without privileges the kernel refuses a gid_map write until setgroups is denied.
  writeFile("/proc/self/setgroups", "deny");
  // For uid 1000 this writes "0 1000 1": one id, root inside, 1000 outside.
  writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  return true;
}

int runInChild(bool (*enter)(), const std::function<void()>& body) {
  // Empties the stdio buffers before the fork, or both processes could print the same pending
  // text.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!enter()) _exit(3);
    body();
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  return 128 + WTERMSIG(status);
}

}  // namespace

bool enter_private_netns() {
  if (!enterNamespaces(CLONE_NEWNET, "enter_private_netns")) return false;
  if (!bringLoopbackUp()) {
    fprintf(stderr, "enter_private_netns: cannot bring lo up: %s\n", strerror(errno));
    return false;
  }
  return true;
}

int run_in_private_netns(const std::function<void()>& body) { return runInChild(enter_private_netns, body); }

bool enter_private_mountns() {
  if (!enterNamespaces(CLONE_NEWNS, "enter_private_mountns")) return false;
  // Recursively private, so mounts made here do not propagate back to the namespace it came from.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    fprintf(stderr, "enter_private_mountns: cannot make the mounts private: %s\n", strerror(errno));
    return false;
  }
  return true;
}

int run_in_private_mountns(const std::function<void()>& body) { return runInChild(enter_private_mountns, body); }
