// A program that cannot be started fails the test that started it, with its
// path and the reason, and nothing is signalled in its name: a neighbour in
// the same PID namespace (as every process of a runner is to a test run as
// root) lives on.
#include <gtest/gtest.h>

#include <string>

#include "command.h"

namespace {

// The probe's tests matching `filter`, in a new PID namespace beside a
// sleeping neighbour: the probe's output, its exit status ("probe exit N")
// and whether the neighbour lived through it. Both in a session of their
// own: a process group reaches across PID namespaces, and kill(0, ...)
// would reach this test's group outside.
std::string runProbe(const std::string& filter) {
  const std::string script = "sleep 600 & neighbour=$!; \"" PROBE_PATH "\" --gtest_filter=" + filter +
                             " 2>&1; echo \"probe exit $?\"; "
                             "if kill -0 $neighbour 2>/dev/null; then echo neighbour lives; kill $neighbour; fi";
  return command_output("unshare -rpf --mount-proc setsid sh -c '" + script + "' 2>&1");
}

TEST(ProgramStarter, AProgramThatCannotStartFailsItsTestAndSignalsNothing) {
  struct Case {
    const char* test;
    bool fails;
  };
  for (const Case c : {Case{"Probe.AMissingProgramIsStoppedAsTestsStopTheirs", true},
                       Case{"Probe.AMissingProgramIsInterruptedAndWaitedFor", true},
                       Case{"Probe.AReportedPidThatIsNotThereIsNeverSignalled", false}}) {
    SCOPED_TRACE(c.test);
    const std::string run = runProbe(c.test);
    EXPECT_NE(run.find("neighbour lives"), std::string::npos) << run;
    EXPECT_NE(run.find(c.fails ? "probe exit 1" : "probe exit 0"), std::string::npos) << run;
    if (c.fails)
      EXPECT_NE(run.find("cannot start /no/such/program: No such file or directory"), std::string::npos) << run;
  }
}

}  // namespace
