// Engine start-up and shut-down: the order of the steps, starting once, the
// hardware-version probe, the SIGBUS backtrace and the SIGPIPE handler.
#include "engine_start.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "castkit_api.h"
#include "device_root.h"
#include "engine_steps_fixture.h"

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
const std::vector<std::string> kStop = {"kovavesk_media_file_ctrl_uninit",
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

}  // namespace
