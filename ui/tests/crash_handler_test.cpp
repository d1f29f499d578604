// SIGSEGV: the backtrace goes to standard output and the process dies by the signal.
#include "crash_handler.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>

namespace {

// The status is the raw word from waitpid, to be read with the WIF macros.
struct Outcome {
  int status = 0;
  std::string out;
};

// Runs `fault` in a child with the handler installed; collects its standard output.
template <typename Fault>
Outcome crashChild(Fault fault) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  EXPECT_GE(pid, 0) << "fork: " << strerror(errno);
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    installSegvBacktrace();
    fault();
    // Reached only when the fault did not kill the child; the normal exit then fails the
    // WIFSIGNALED check. _exit keeps the forked copy from running the test program's exit
    // handlers.
    _exit(0);
  }
  // The parent's own write end must go, or the read loop would never see end of file. Reading
  // comes before waitpid so that a child filling the pipe cannot block for ever.
  close(fds[1]);
  Outcome o;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) o.out.append(buf, size_t(n));
  close(fds[0]);
  if (pid > 0) waitpid(pid, &o.status, 0);  // -1 would wait for any child
  return o;
}

// The printed count decides which frame lines must exist: a count of 3 needs [00], [01] and [02].
// Index 16 would be a seventeenth frame.
void checkBacktrace(const Outcome& o) {
  ASSERT_TRUE(WIFSIGNALED(o.status)) << "status " << o.status;
  EXPECT_EQ(WTERMSIG(o.status), SIGSEGV);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(o.out, m, std::regex("backtrace\\(\\) returned ([0-9]+) addresses\n$"))) << o.out;
  const int count = std::stoi(m[1]);
  EXPECT_GT(count, 0);
  EXPECT_LE(count, 16);
  for (int i = 0; i < count; ++i) {
    char prefix[16];
    snprintf(prefix, sizeof prefix, "  [%02d] ", i);
    EXPECT_NE(o.out.find(prefix), std::string::npos) << prefix << " missing in\n" << o.out;
  }
  EXPECT_EQ(o.out.find("  [16] "), std::string::npos);
}

TEST(CrashHandlerTest, FaultingAccessPrintsBacktraceAndDiesBySignal) {
  checkBacktrace(crashChild([] {
    // A PROT_NONE page faults on any access, and the volatile write cannot be optimised away.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  }));
}

TEST(CrashHandlerTest, RaisedSignalPrintsBacktraceAndDiesBySignal) {
  checkBacktrace(crashChild([] { raise(SIGSEGV); }));
}

// Deep recursion: more frames than the 16 printed.
__attribute__((noinline)) void recurse(int depth) {
  if (depth == 0)
    raise(SIGSEGV);
  else
    recurse(depth - 1);
  // Work after the recursive call keeps it from becoming a tail call, so each level holds its own
  // stack frame.
  asm volatile("");
}

TEST(CrashHandlerTest, DeepStackPrintsAtMostSixteenFrames) {
  Outcome o = crashChild([] { recurse(40); });
  checkBacktrace(o);
  EXPECT_NE(o.out.find("returned 16 addresses"), std::string::npos) << o.out;
}

}  // namespace
