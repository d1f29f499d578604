// A program that starts the engine and its sources, then leaves by exit() (as
// panelui does when its display goes), with or without castkit_uninit first:
// it ends with its own status within seconds, nothing terminates it, and no
// thread of the engine is left when its last exit handler runs. The same for
// sources started while the engine does not run (never started, or stopped by
// castkit_uninit), and for NDI sending started and stopped over and over on
// another thread while main calls exit(). Also: the engine stopped and started
// again runs every source again.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "exit_peer_run.h"

namespace {

struct ExitCase {
  const char* name;
  std::vector<std::string> sources;  // the peer's arguments
  const char* shows;                 // a thread the sources run
};

class EngineExit : public testing::TestWithParam<ExitCase> {};

TEST_P(EngineExit, ExitEndsWithTheProgramsStatusAndNoEngineThreadLeft) {
  const ExitCase& c = GetParam();
  expect_clean_exit(c.name, c.sources, 7, c.shows);
}

TEST_P(EngineExit, ExitAfterUninitEndsWithTheProgramsStatusAndNoEngineThreadLeft) {
  const ExitCase& c = GetParam();
  std::vector<std::string> args = c.sources;
  args.push_back("--uninit");
  expect_clean_exit(std::string(c.name) + " after castkit_uninit", args, 9, c.shows);
}

const std::vector<std::string> kAll = {"--ndi-receive", "--camera", "CAMERA", "--media", "CLIP",
                                       "--picture",     "PICTURE",  "--song", "SONG",    "--replay"};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Sources, EngineExit,
                         testing::Values(ExitCase{"ndi_sending", {"--ndi"}, "ndi_pusher"},
                                         ExitCase{"ndi_receiving", {"--ndi-receive"}, "ndi_rx_connect"},
                                         ExitCase{"usb_camera", {"--camera", "CAMERA"}, "uvc_capture"},
                                         ExitCase{"media_file", {"--media", "CLIP"}, "media_decode"},
                                         ExitCase{"still_picture", {"--picture", "PICTURE"}, "still_picture"},
                                         ExitCase{"song", {"--song", "SONG"}, "audio_file"},
                                         ExitCase{"replay", {"--replay"}, "delay_replay"},
                                         ExitCase{"fifo_link", {"--fifo"}, "thrd_fifo_S_R"},
                                         ExitCase{"all_but_a_page", kAll, "ndi_pusher"}),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// The exports act without the engine: what they start is stopped at exit
// like the rest, whether castkit_init never ran or castkit_uninit came first.
class EngineExitOutsideItsLife : public testing::TestWithParam<ExitCase> {};

TEST_P(EngineExitOutsideItsLife, SourcesStartedWithoutTheEngineAreStoppedAtExit) {
  const ExitCase& c = GetParam();
  std::vector<std::string> args = c.sources;
  args.push_back("--no-init");
  expect_clean_exit(std::string(c.name) + " without castkit_init", args, 7, c.shows);
}

TEST_P(EngineExitOutsideItsLife, SourcesStartedAfterUninitAreStoppedAtExit) {
  const ExitCase& c = GetParam();
  std::vector<std::string> args = c.sources;
  args.push_back("--after-uninit");
  expect_clean_exit(std::string(c.name) + " after castkit_uninit", args, 9, c.shows);
}

INSTANTIATE_TEST_SUITE_P(Sources, EngineExitOutsideItsLife,
                         testing::Values(ExitCase{"ndi_sending", {"--ndi"}, "ndi_pusher"},
                                         ExitCase{"ndi_receiving", {"--ndi-receive"}, "ndi_rx_connect"},
                                         ExitCase{"usb_camera", {"--camera", "CAMERA"}, "uvc_monitor"},
                                         ExitCase{"song", {"--song", "SONG"}, "audio_file"},
                                         ExitCase{"fifo_link", {"--fifo"}, "thrd_fifo_S_R"}),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// A second thread starts and stops NDI sending over and over while main calls
// exit() (every other run after castkit_uninit, which the loop meets too):
// the start that got in before the engine's stop is stopped by it, none after
// it starts the sender again (the peer's last exit handler lists the threads
// while the loop goes on). Many runs, each its own case, since each meets the
// loop at another point.
class EngineExitWhileStarting : public testing::TestWithParam<int> {};

TEST_P(EngineExitWhileStarting, NdiSendingStartedAndStoppedOnAnotherThread) {
  const bool uninit = GetParam() % 2 == 1;
  const int status = uninit ? 9 : 7;
  std::vector<std::string> args = {"--loop", "ndi"};
  if (uninit) args.push_back("--uninit");
  const ExitRun run = run_exit_peer(args, status);
  check_clean_exit(run, status, "start_loop", {"start_loop"});
  expect_starts_refused_after_the_stop(run, nullptr);
  printf("NDI start loop%s: exit() to the end of the process: %.0f ms\n", uninit ? " after castkit_uninit" : "",
         run.exit_ms);
}

INSTANTIATE_TEST_SUITE_P(Runs, EngineExitWhileStarting, testing::Range(0, 20));

// castkit_uninit and castkit_init again: each source starts and runs again
// (the peer ends with status 4 when one does not), and the exit is as clean.
TEST(EngineRestart, EverySourceRunsAgainAfterAStopAndAStart) {
  std::vector<std::string> args = kAll;
  args.push_back("--restart");
  expect_clean_exit("restarted", args, 5, "media_decode");
}

}  // namespace
