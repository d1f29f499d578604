// What tests do with the programs they start, here with one that cannot be
// run: each of its tests is expected to fail with the reason, and to signal
// nothing. Run only by starter_test, inside a PID namespace of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include "child_process.h"
#include "spawn_program.h"

namespace {

TEST(Probe, AMissingProgramIsStoppedAsTestsStopTheirs) {
  Child missing = Spawn({"/no/such/program"}).start();
  missing.signal(SIGKILL);
  missing.wait();
  missing.kill();
}

TEST(Probe, AMissingProgramIsInterruptedAndWaitedFor) {
  Child missing = Spawn({"/no/such/program", "--flag"}).env({"NAME=value"}).start();
  missing.signal(SIGINT);
  missing.wait(100);
  missing.running();
}  // and the owner's own end: SIGKILL and the wait

// A pid a started program would have printed, read as tests read it: nothing
// found gives -1, an empty number 0.
TEST(Probe, AReportedPidThatIsNotThereIsNeverSignalled) {
  for (const pid_t read : {-1, 0}) EXPECT_FALSE(signalReported(read, SIGKILL)) << read;
}

}  // namespace
