// Engine start-up and shut-down: the order of the steps, starting once, the
// hardware-version probe, the SIGBUS backtrace, the SIGPIPE handler and the
// stop at an exit without castkit_uninit.
#include "engine_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "castkit_api.h"
#include "device_root.h"
#include "engine_gate.h"
#include "engine_steps_fixture.h"
#include "thread_list.h"

namespace {

using testing::ElementsAreArray;

const std::vector<std::string> kStart = {"udisk_ctrl_thread_process_init",
                                         "log_init",
                                         "uvc_gadget_ctrl_init",
                                         "rkrga_api_init",
                                         "kovavesk_audio_ctrl_init_all",
                                         "kovavesk_video_ctrl_init",
                                         "rtmp_pusher_ctrl_init",
                                         "kovavesk_media_file_ctrl_init",
                                         "html_overlay_init"};
// What the caller starts beside the modules, also while the engine does not run.
const std::vector<std::string> kSourcesStop = {
    "kovavesk_stop_record_media_file", "ndi_hx_tx_ctrl_uninit",      "kovavesk_ndi_rx_ctrl_disconnect_source",
    "ndi_find_source_release",         "kovavesk_uvc_camera_enable", "kovavesk_picture_display_stop",
    "audio_file_ctrl_play_stop",       "html_overlay_uninit"};
const std::vector<std::string> kStop = {"kovavesk_stop_record_media_file",
                                        "ndi_hx_tx_ctrl_uninit",
                                        "kovavesk_ndi_rx_ctrl_disconnect_source",
                                        "ndi_find_source_release",
                                        "kovavesk_uvc_camera_enable",
                                        "kovavesk_picture_display_stop",
                                        "audio_file_ctrl_play_stop",
                                        "html_overlay_uninit",
                                        "kovavesk_media_file_ctrl_uninit",
                                        "kovavesk_audio_ctrl_uninit_all",
                                        "kovavesk_video_ctrl_uninit",
                                        "rtmp_pusher_ctrl_uninit",
                                        "rkrga_api_uninit",
                                        "uvc_gadget_ctrl_uninit",
                                        "log_uninit",
                                        "udisk_ctrl_thread_process_uninit",
                                        "cpu_info_monitor_thread_uninit"};

TEST(EngineStart, StartsOnceStopsOnceAndStartsAgain) {
  TempDeviceRoot root;
  RecordedSteps steps;

  castkit_uninit();
  EXPECT_TRUE(steps.log().empty()) << "stopping an engine that never started does nothing";

  testing::internal::CaptureStdout();
  castkit_init();
  const std::string first = testing::internal::GetCapturedStdout();
  EXPECT_THAT(steps.take(), ElementsAreArray(kStart));
  EXPECT_NE(first.find("== sdk version is :v2.70-20250212 ---"), std::string::npos) << first;

  // A second start probes GPIO 40 again and prints, and starts nothing.
  root.writeFile("/sys/class/gpio/gpio40/value", "1\n");
  testing::internal::CaptureStdout();
  castkit_init();
  const std::string second = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(steps.take().empty());
  EXPECT_EQ(kovavesk_get_hw_version(), 1);
  EXPECT_NE(second.find("== sdk version is :v2.70-20250212 ---"), std::string::npos) << second;

  castkit_uninit();
  EXPECT_THAT(steps.take(), ElementsAreArray(kStop));
  castkit_uninit();
  EXPECT_TRUE(steps.take().empty()) << "a second stop does nothing";

  castkit_init();
  EXPECT_THAT(steps.take(), ElementsAreArray(kStart)) << "a start after a stop starts everything again";
  castkit_uninit();
  EXPECT_THAT(steps.take(), ElementsAreArray(kStop));
}

RecordedSteps* g_recorded = nullptr;

void reportStepsAtExit() {
  std::string names;
  for (const std::string& step : g_recorded->take()) names += step + " ";
  fprintf(stderr, "steps at exit: %s\n", names.c_str());
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

// A start made while the engine does not run (never started, or stopped by
// castkit_uninit) is stopped at exit: the stop at exit runs the caller's
// sources' stops then, and only those. The program's own handler, registered
// before the first start, runs after it and lists what ran.
TEST(EngineStart, AnExitWithTheEngineNotRunningStopsWhatTheCallerStarted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool after_uninit : {false, true}) {
    SCOPED_TRACE(after_uninit ? "after castkit_uninit" : "never started");
    EXPECT_EXIT(
        {
          static RecordedSteps steps;
          g_recorded = &steps;
          atexit(reportStepsAtExit);
          if (after_uninit) {
            castkit_init();
            castkit_uninit();
            steps.take();
          }
          { EngineStartGate start("a start of the caller's"); }
          exit(5);
        },
        testing::ExitedWithCode(5), "steps at exit: " + joined(kSourcesStop) + "\n");
  }
}

// What WebKit's own processes read, set by the engine for them.
constexpr const char* kWebKitEnvironment[] = {"GST_PLUGIN_PATH",
                                              "GST_REGISTRY",
                                              "GST_PLUGIN_SCANNER",
                                              "SSL_CERT_FILE",
                                              "WPE_BACKEND",
                                              "WEBKIT_WEB_PROCESS_PATH",
                                              "WEBKIT_INJECTED_BUNDLE_PATH"};
int g_webkit_environment_seen = -1;

void countWebKitEnvironment() {
  g_webkit_environment_seen = 0;
  for (const char* name : kWebKitEnvironment) g_webkit_environment_seen += getenv(name) != nullptr;
}

// The environment is complete before the first step starts a thread: set
// later, it would race the running threads' getenv calls (device paths).
TEST(EngineStart, WebKitEnvironmentIsSetBeforeTheFirstStep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          TempDeviceRoot root;
          for (const char* name : kWebKitEnvironment) unsetenv(name);
          RecordedSteps steps;
          engine_steps().base_start[0].run = countWebKitEnvironment;
          castkit_init();
          castkit_uninit();
        }
        _exit(g_webkit_environment_seen);
      },
      testing::ExitedWithCode(int(std::size(kWebKitEnvironment))), "");
}

TEST(EngineStart, VersionText) { EXPECT_STREQ(castkit_version(), "v2.70-20250212"); }

// Each case in a fresh process, where the version is still the load-time 0.
struct GpioCase {
  const char* name;
  const char* contents;  // nullptr: no file; "<dir>": a folder in its place
  int version;
};

class HardwareVersion : public testing::TestWithParam<GpioCase> {};

TEST_P(HardwareVersion, ReadFromGpio40) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const GpioCase& c = GetParam();
  EXPECT_EXIT(
      {
        {
          TempDeviceRoot root;  // gone before _exit, which runs no destructor
          const std::string path = root.prepare("/sys/class/gpio/gpio40/value");
          if (c.contents && std::string(c.contents) == "<dir>")
            mkdir(path.c_str(), 0755);
          else if (c.contents)
            root.writeFile("/sys/class/gpio/gpio40/value", c.contents);
          kovavesk_read_hw_version();
        }
        _exit(kovavesk_get_hw_version());
      },
      testing::ExitedWithCode(c.version), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HardwareVersion,
                         testing::Values(GpioCase{"one", "1", 1}, GpioCase{"one_newline", "1\n", 1},
                                         GpioCase{"zero", "0", 0}, GpioCase{"empty", "", 0},
                                         GpioCase{"missing", nullptr, 0}, GpioCase{"directory", "<dir>", 0}),
                         [](const testing::TestParamInfo<GpioCase>& info) { return std::string(info.param.name); });

TEST(EngineStart, AVersionOnceReadStaysWhenGpio40ReadsOtherwiseLater) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          TempDeviceRoot root;
          root.writeFile("/sys/class/gpio/gpio40/value", "1");
          kovavesk_read_hw_version();
          root.writeFile("/sys/class/gpio/gpio40/value", "0");
          kovavesk_read_hw_version();
        }
        _exit(kovavesk_get_hw_version());
      },
      testing::ExitedWithCode(1), "");
}

// Lines of a backtrace on standard error: at least one, at most ten.
MATCHER(IsShortBacktrace, "one to ten lines") {
  std::istringstream lines(arg);
  std::string line;
  int count = 0;
  while (std::getline(lines, line))
    if (!line.empty()) ++count;
  *result_listener << count << " lines";
  return count >= 1 && count <= 10;
}

TEST(EngineStart, BusErrorPrintsAShortBacktraceAndExitsWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RecordedSteps steps;
        volatile char* page;
        {
          // The root goes before the fault, whose handler ends the process.
          TempDeviceRoot root;
          castkit_init();
          // A page of a mapped file that no longer exists behind the mapping.
          const std::string path = root.root() + "/mapped";
          const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
          if (ftruncate(fd, 4096) != 0) _exit(3);
          page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
          if (ftruncate(fd, 0) != 0) _exit(3);
        }
        page[0] = 1;
        _exit(2);
      },
      testing::ExitedWithCode(1), IsShortBacktrace());
}

TEST(EngineStart, AfterStartAWriteToAClosedPipeFailsWithEpipe) {
  RecordedSteps steps;
  castkit_init();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  errno = 0;
  EXPECT_EQ(write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[1]);
  castkit_uninit();
}

void reportThreadsLeft() { fprintf(stderr, "threads left: %s\n", other_thread_names().c_str()); }

// A program that loads the engine and leaves by exit() without castkit_uninit
// (Qt does so when its display goes): no thread object aborts the exit, the
// status is the program's own, and the engine's threads held in file-level
// objects have ended before those objects are destroyed (an exit handler
// registered before the start runs after the engine's own and no longer
// finds them).
TEST(EngineStart, AnExitWithoutUninitStopsTheEngineAndKeepsItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDeviceRoot root;
  // A still picture on the HDMI output (the simulated card): its thread
  // outlives castkit_uninit.
  root.writeFile("/dev/dri/card0", "");
  setenv("DEVICE_SIM", "1", 1);
  std::string picture = root.prepare("/usr/sddata/still.jpg");
  ASSERT_EQ(
      system(
          ("ffmpeg -nostdin -loglevel error -f lavfi -i color=red:s=320x180 -frames:v 1 -y '" + picture + "'").c_str()),
      0);
  EXPECT_EXIT(
      {
        atexit(reportThreadsLeft);
        castkit_init();
        int shown = 0;  // once the output has its mode
        for (int tries = 0; tries < 50 && !shown; ++tries, usleep(100000))
          shown = castkit_picture_display_start(&picture[0]);
        fprintf(stderr, "picture shown: %d\n", shown);
        usleep(500000);  // the engine's threads at work
        fprintf(stderr, "threads running: %s\n", other_thread_names().c_str());
        exit(7);
      },
      testing::ExitedWithCode(7),
      testing::AllOf(testing::Not(testing::HasSubstr("terminate called")), testing::HasSubstr("picture shown: 1\n"),
                     testing::ContainsRegex("threads running: .*pgm_audio_enc .*uac_monitor "),
                     testing::ContainsRegex("threads left: "),
                     testing::Not(testing::ContainsRegex(
                         "threads left: .*(pgm_audio_enc|uac_monitor|usb_mic_detect|usb_spk_detect|media_audio|"
                         "media_video|still_picture|\\(unnamed\\)) "))));
  unsetenv("DEVICE_SIM");
}

}  // namespace
