// A program that starts the engine and its sources, then leaves by exit() (as
// panelui does when its display goes), with or without castkit_uninit first:
// it ends with its own status within seconds, nothing terminates it, and no
// thread of the engine is left when its last exit handler runs. Also: the
// engine stopped and started again runs every source again.
#include <gtest/gtest.h>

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
                                         ExitCase{"all_but_a_page", kAll, "ndi_pusher"}),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// castkit_uninit and castkit_init again: each source starts and runs again
// (the peer ends with status 4 when one does not), and the exit is as clean.
TEST(EngineRestart, EverySourceRunsAgainAfterAStopAndAStart) {
  std::vector<std::string> args = kAll;
  args.push_back("--restart");
  expect_clean_exit("restarted", args, 5, "media_decode");
}

}  // namespace
