// The exit of a program showing a web page (engine_exit_test.cpp for the
// rest): WebKit keeps threads of its own until the process ends, the engine's
// are gone. Also while another thread starts and stops the page over and over.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "exit_peer_run.h"

namespace {

// WebKit's own threads (and GLib's, which it starts). One of them is started
// from the overlay's rx_thread and carries its name: the peer shows it as
// "rx_thread(web)", apart from the overlay's own.
const std::set<std::string> kWebEngineThreads = {"PressureMonitor", "gmain",           "ReceiveQueue",
                                                 "HashSaltStorage", "ebsiteDataStore", "rx_thread(web)"};

struct WebCase {
  const char* name;
  std::vector<std::string> args;
  int status;
};

void PrintTo(const WebCase& c, std::ostream* os) { *os << c.name; }

class EngineExitWithAPage : public testing::TestWithParam<WebCase> {};

TEST_P(EngineExitWithAPage, EndsWithTheProgramsStatusAndNoEngineThreadLeft) {
  const WebCase& c = GetParam();
  expect_clean_exit(c.name, c.args, c.status, "tx_thread", kWebEngineThreads);
}

const std::vector<std::string> kEverything = {"--page", "PAGE",      "--ndi-receive", "--camera", "CAMERA", "--media",
                                              "CLIP",   "--picture", "PICTURE",       "--song",   "SONG",   "--replay"};

std::vector<std::string> with(std::vector<std::string> args, const char* more) {
  args.push_back(more);
  return args;
}

// A page shown again after castkit_uninit and castkit_init, on the same
// WebKit thread (the peer ends with status 4 when it is not).
INSTANTIATE_TEST_SUITE_P(Cases, EngineExitWithAPage,
                         testing::Values(WebCase{"web_page", {"--page", "PAGE"}, 7},
                                         WebCase{"web_page_after_castkit_uninit", {"--page", "PAGE", "--uninit"}, 9},
                                         WebCase{"web_page_restarted", {"--page", "PAGE", "--restart"}, 5},
                                         WebCase{"everything", kEverything, 7},
                                         WebCase{"everything_after_castkit_uninit", with(kEverything, "--uninit"), 9}),
                         [](const testing::TestParamInfo<WebCase>& info) { return std::string(info.param.name); });

// A second thread starts and stops the page over and over while main calls
// exit(): no start is served once the engine's stop at exit has begun (one
// served then ran into WebKit's own clean-up), and none comes after it. Many
// runs, each its own case.
class EngineExitWhileAPageStarts : public testing::TestWithParam<int> {};

TEST_P(EngineExitWhileAPageStarts, PageStartedAndStoppedOnAnotherThread) {
  std::set<std::string> foreign = kWebEngineThreads;
  foreign.insert("start_loop");
  const ExitRun run = run_exit_peer({"--page", "PAGE", "--loop", "page"}, 7);
  check_clean_exit(run, 7, "start_loop", foreign);
  EXPECT_EQ(run.log.find("invalid unclassed object pointer"), std::string::npos) << run.log;
  expect_starts_refused_after_the_stop(run, "HTMLOverlay::addWebTask");
  printf("page start loop: exit() to the end of the process: %.0f ms\n", run.exit_ms);
}

INSTANTIATE_TEST_SUITE_P(Runs, EngineExitWhileAPageStarts, testing::Range(0, 20));

}  // namespace
