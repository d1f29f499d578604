// The test server's own start: one that cannot start waits for no child of
// the test but its own.
#include "nginx_rtmp.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"

namespace {

// In a process of its own: a child of the test has ended and waits to be
// reaped; then no process can be started, and the server's start fails.
// The ended child must still be there for its owner, with its status.
int failedStartBesideAnEndedChild() {
  const pid_t ended = fork();
  if (ended < 0) return 2;
  if (ended == 0) _exit(7);
  siginfo_t info{};
  if (waitid(P_PID, id_t(ended), &info, WEXITED | WNOWAIT) != 0) return 3;  // ended, not reaped
  // The superuser is not held to the process limit: an ordinary user is.
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 4;
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_NPROC, &none) != 0) return 5;
  {
    const NginxRtmp server(1);  // no server could answer there
    if (server.running()) return 6;
  }
  int status = 0;
  if (waitpid(ended, &status, WNOHANG) != ended) return 7;  // reaped by someone else
  return WIFEXITED(status) && WEXITSTATUS(status) == 7 ? 0 : 8;
}

TEST(NginxRtmpStart, AServerThatCannotStartWaitsForNoOtherChild) {
  fflush(nullptr);
  const pid_t forked = fork();
  ASSERT_GE(forked, 0);
  if (forked == 0) _exit(failedStartBesideAnEndedChild());
  Child runner(forked);
  const int status = runner.wait(60000);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
