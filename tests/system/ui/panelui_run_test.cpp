// panelui itself, with the UI-process stand-in, on the offscreen platform: it
// reports its start-up, creates the window and renders frames until a stop
// signal ends it in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "device_root.h"
#include "panelui_process.h"

namespace {

using std::chrono::seconds;

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software",
                                             "QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true",
                                             "ASAN_OPTIONS=detect_leaks=0"};

TEST(PanelUiRun, ReportsStartUpAndShowsItsFirstFrame) {
  TempDeviceRoot root;
  PanelUiProcess ui(PANELUI, root.root(), kOffscreen);
  ASSERT_TRUE(ui.waitFor("Frame rendered", seconds(60))) << ui.output();
  const std::string& out = ui.output();
  const char* lines[] = {"sdk_init_finish\n",
                         " start qt -setLanguage\n",
                         "----------------qtTranslator_init_finish-----------\n",
                         " start qt -initRegisterType_VESK_Desktop\n",
                         "----------------engine_init_finish-----------\n",
                         "---engine_load_finish= \n",
                         "---obj/objUrl=  ApplicationWindow_QMLTYPE_",
                         "QUrl(\"qrc:/main.qml\")\n",
                         "Frame rendered"};
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
    at = found;
  }
  EXPECT_TRUE(ui.running()) << "the event loop keeps the program alive";
  int status = ui.terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A stop signal (a service manager's SIGTERM, Ctrl-C's SIGINT, a closed
// terminal's SIGHUP, Ctrl-\'s SIGQUIT) ends the event loop rather than the program: the end
// runs as after the window's own end, the engine stopped at exit, status 0.
class PanelUiStop : public ::testing::TestWithParam<const char*> {};

TEST_P(PanelUiStop, EndsTheEventLoopInOrderWithStatusZero) {
  const std::map<std::string, int> numbers = {
      {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
  const int sig = numbers.at(GetParam());
  // Started as a terminal's shell starts it, with the signal at its default
  // (a program started with it ignored is meant to stay deaf to it).
  struct sigaction before;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(sig, &fallback, &before);
  TempDeviceRoot root;
  PanelUiProcess ui(PANELUI, root.root(), kOffscreen);
  sigaction(sig, &before, nullptr);
  ASSERT_TRUE(ui.waitFor("Frame rendered", seconds(60))) << ui.output();
  const auto sent = std::chrono::steady_clock::now();
  const int status = ui.terminate(sig);
  const double endedS = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  const bool engineStopped = ui.waitFor("castkit: engine stopped at exit\n", seconds(5));  // its output to the end
  const std::string& out = ui.output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : std::to_string(status)) << "\n"
      << out;
  const size_t taken = out.find(std::string("panelui: ") + GetParam() + ": ending in order\n");
  EXPECT_NE(taken, std::string::npos) << out;
  EXPECT_TRUE(engineStopped && out.find("castkit: engine stopped at exit\n", taken) != std::string::npos) << out;
  printf("%s: panelui ended %.2f s after it\n", GetParam(), endedS);
}

INSTANTIATE_TEST_SUITE_P(Signals, PanelUiStop, ::testing::Values("SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(PanelUiRun, HdmiOutputWaitFollowsTheStoredStartUpTime) {
  TempDeviceRoot root;
  // -10: one poll of the (never connected) output and one second's sleep.
  PanelUiProcess ui(PANELUI, root.root(), kOffscreen, -10);
  ASSERT_TRUE(ui.waitFor("sdk_init_finish", seconds(60))) << ui.output();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ui.waitFor(" start qt -setLanguage", seconds(60))) << ui.output();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(PanelUiRun, StartsTheEngineLibraryBeforeAnyWindow) {
  TempDeviceRoot root;
  root.writeFile("/sys/class/gpio/gpio40/value", "1\n");
  std::vector<std::string> env = kOffscreen;
  env.push_back("DEVICE_SIM=1");
  PanelUiProcess ui(PANELUI, root.root(), env);
  ASSERT_TRUE(ui.waitFor("sdk_init_finish", seconds(60))) << ui.output();
  const std::string& out = ui.output();
  const size_t hw = out.find("== hw version is :1 ---\n");
  const size_t sdk = out.find("== sdk version is :v2.70-20250212 ---\n");
  ASSERT_NE(hw, std::string::npos) << "the engine read GPIO 40 in the device root\n" << out;
  ASSERT_NE(sdk, std::string::npos) << out;
  EXPECT_LT(sdk, out.find("sdk_init_finish"));
  ASSERT_TRUE(ui.waitFor("Frame rendered", seconds(60))) << ui.output();
  EXPECT_TRUE(ui.running());
}

}  // namespace
