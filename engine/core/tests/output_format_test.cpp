/*
 * Follows a saved output format from the bytes of its file to a numeric code and on to a picture
 * size and frame rate. The table tests read the file directly, while the monitor test changes it
 * under a running poll thread and steps the clock to see when the new values appear. Tests share
 * one device root, so each writes or removes the format file before relying on it. The last part
 * replaces the video modules with functions that log their names, which shows the order of start
 * and stop.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "device_root.h"
#include "format_code.h"
#include "output_format.h"
#include "delayed_playback.h"
#include "hdmitx_display.h"
#include "uvc_camera.h"
#include "stepped_clock.h"
#include "thread_wakeups.h"

// The monitor thread reads the device root for as long as the process runs,
// so this binary sets one root up before any test and never changes it; its
// folder goes after the last test.
namespace {
// Set by the environment before the first test. Teardown removes the folder but leaves the object
// in place.
TempDeviceRoot* g_root = nullptr;

class RootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { g_root = new TempDeviceRoot(); }
  void TearDown() override { g_root->removeFolder(); }
};
// The variable exists to make the call run during static initialisation, before main runs the
// tests. GoogleTest takes ownership of the environment.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new RootEnvironment);

// Takes a std::string because its length is stored, so zero bytes in the middle or at the end
// reach the file.
void writeFormatFile(const std::string& bytes) { g_root->writeFile("/usr/sddata/out_format.sav", bytes); }
// The result of remove is ignored, so a file that is already absent is fine.
void removeFormatFile() { std::remove((g_root->root() + "/usr/sddata/out_format.sav").c_str()); }
}  // namespace

// One state of the file and what must come of it. When present is false the bytes are not used; a
// size and rate of 0 belong to a code that has no mapping.
struct FormatCase {
  const char* what;
  bool present;
  std::string bytes;
  int code;
  int width, height;
  float fps;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

class OutputFormatFile : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OutputFormatFile, GivesCodeSizeAndRate) {
  const FormatCase& c = GetParam();
  if (c.present)
    writeFormatFile(c.bytes);
  else
    removeFormatFile();
  const int code = kovavesk_read_output_format_file();
  EXPECT_EQ(code, c.code);
  // Left unset on purpose of the check: output_format_from_code must write all three values even
  // for a code it does not map, such as 29, where zeros are expected.
  int w, h;
  float fps;
  output_format_from_code(code, &w, &h, &fps);
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
  EXPECT_FLOAT_EQ(fps, c.fps);
}

// The explicit length in std::string("10\0", 3) keeps the zero byte, which a plain literal would
// lose. Bytes that do not begin with a digit give the default code 10, even when a digit follows,
// as in "x5"; a number ends at the first byte that is not a digit, so "7\n" gives 7.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputFormatFile,
    ::testing::Values(FormatCase{"missing file", false, "", 10, 1920, 1080, 60.0f},
                      FormatCase{"empty file", true, "", 10, 1920, 1080, 60.0f},
                      FormatCase{"10 as the daemon writes it", true, std::string("10\0", 3), 10, 1920, 1080, 60.0f},
                      FormatCase{"5 and zero bytes", true, std::string("5\0\0", 3), 5, 1280, 720, 30.0f},
                      FormatCase{"12 gives 50 Hz", true, std::string("12\0", 3), 12, 1920, 1080, 50.0f},
                      FormatCase{"14 shares 13's rate", true, std::string("14\0", 3), 14, 1920, 1080, 30.0f},
                      FormatCase{"22", true, std::string("22\0", 3), 22, 1920, 1080, 23.98f},
                      FormatCase{"70 portrait", true, std::string("70\0", 3), 70, 1080, 1920, 60.0f},
                      FormatCase{"29 is not mapped", true, std::string("29\0", 3), 29, 0, 0, 0.0f},
                      FormatCase{"1 is not mapped", true, std::string("1\0\0", 3), 1, 0, 0, 0.0f},
                      // Three digits are read whole: 100-123 are not 10-12.
                      FormatCase{"100 is not 10", true, "100", 100, 0, 0, 0.0f},
                      FormatCase{"112 is not 11", true, "112", 112, 0, 0, 0.0f},
                      FormatCase{"123 is not 12", true, "123", 123, 0, 0, 0.0f},
                      FormatCase{"124 custom timing", true, "124", 124, 0, 0, 0.0f},
                      FormatCase{"text", true, "ab", 10, 1920, 1080, 60.0f},
                      FormatCase{"digit after a letter", true, "x5", 10, 1920, 1080, 60.0f},
                      FormatCase{"newline ends the number", true, "7\n", 7, 1280, 720, 25.0f}));

TEST(OutputFormatFileAccess, ReadOnlyFileIsRead) {
  writeFormatFile(std::string("12\0", 3));
  const std::string host = g_root->root() + "/usr/sddata/out_format.sav";
  // With no write permission for anyone, an open that also asked to write would fail for an
  // ordinary user, and the result would be the default 10 and not 12.
  ASSERT_EQ(chmod(host.c_str(), 0444), 0);
  // The child may run as another user, who has to be able to pass through the root folder to reach
  // the file.
  ASSERT_EQ(chmod(g_root->root().c_str(), 0755), 0);
  // Root may write any file: read it as an ordinary user instead.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first, because a process that has given up root may no longer change
    // it. Status 99 marks a failed switch and cannot be mistaken for the expected 12.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    // The code travels back as the exit status, which carries 8 bits, enough for 12. _exit keeps
    // the child from running the parent's exit handlers and flushing its copied buffers.
    _exit(kovavesk_read_output_format_file());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 12);
  // Later tests write this file again, which an ordinary user could not do while it is read-only.
  chmod(host.c_str(), 0644);
}

TEST(FormatCodeParser, FallbackIsTheCallersAndLongNumbersStayNumbers) {
  const unsigned char pvw[] = {'1', '0', 0};
  // The last argument is the caller's fallback; digits win over it, so this gives 10 and not 2.
  EXPECT_EQ(format_code_parse(pvw, 3, 2), 10);
  EXPECT_EQ(format_code_parse(nullptr, 0, 2), 2);
  const unsigned char blank[] = {0, 0, 0};
  EXPECT_EQ(format_code_parse(blank, 3, 2), 2);
  const unsigned char four[] = {'1', '2', '4', '0'};
  // The array has no terminating zero, so the length alone ends the number.
  EXPECT_EQ(format_code_parse(four, 4, 10), 1240);
  const std::string huge(40, '9');
  // Forty nines do not fit an int. The exact result is left open, but it must stay positive and
  // not wrap below zero.
  EXPECT_GT(format_code_parse(reinterpret_cast<const unsigned char*>(huge.data()), huge.size(), 10), 0);
  EXPECT_EQ(format_code_read_file("/usr/sddata/none.sav", 2), 2);
}

TEST(OutputFormatMonitor, FollowsTheFileWithinOnePoll) {
  writeFormatFile(std::string("10\0", 3));
  SteppedClock clock;
  ASSERT_EQ(kovavesk_monitor_output_format_init(), 0);
  EXPECT_EQ(kovavesk_monitor_output_format_init(), 0);  // a second start reuses the thread
  // The first pass has published its values once the thread sleeps, so the getter below sees the
  // file and not a starting value.
  ASSERT_TRUE(clock.waitForSleepers(1));
  int w = 0, h = 0;
  float fps = 0;
  kovavesk_get_output_format(&w, &h, &fps);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_FLOAT_EQ(fps, 60.0f);

  writeFormatFile(std::string("12\0", 3));
  // 99 ms and then 1 ms show that the poll period is 100 ms, with the old rate kept until the
  // pass.
  clock.advanceMs(99);
  // Null pointers skip the values that the caller does not want.
  kovavesk_get_output_format(nullptr, nullptr, &fps);
  EXPECT_FLOAT_EQ(fps, 60.0f);  // not polled yet
  clock.advanceMs(1);
  kovavesk_get_output_format(&w, &h, &fps);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_FLOAT_EQ(fps, 50.0f);

  writeFormatFile(std::string("5\0\0", 3));
  clock.advanceMs(100);
  kovavesk_get_output_format(&w, &h, &fps);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_FLOAT_EQ(fps, 30.0f);

  // A file that disappears counts as the default code 10, so the size and rate return to 1920 x
  // 1080 at 60.
  removeFormatFile();
  clock.advanceMs(100);
  kovavesk_get_output_format(&w, &h, &fps);
  EXPECT_EQ(w, 1920);
  EXPECT_FLOAT_EQ(fps, 60.0f);

  // A code without a mapping replaces the previous values with zeros; the last good format is not
  // kept.
  writeFormatFile("124");
  clock.advanceMs(100);
  kovavesk_get_output_format(&w, &h, &fps);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_FLOAT_EQ(fps, 0.0f);

  // The stop ends the thread, which was waiting for its next pass.
  kovavesk_monitor_output_format_uninit();
  // The thread is looked up by its name, and -1 shows that it is gone.
  EXPECT_EQ(voluntarySwitches("out_format"), -1);
}

// The video modules, as this test sees them: each records its turn.
namespace {
std::vector<std::string> g_calls;
}
// These definitions satisfy the linker for the calls made by the video control code. They return 1
// for dvp and csi and 0 for hdmitx, and the start must go on through the whole list with these
// results.
int kovavesk_dvp_video_init(void) { g_calls.push_back("dvp init"); return 1; }
void kovavesk_dvp_video_uninit(void) { g_calls.push_back("dvp uninit"); }
int kovavesk_csi_video_init(void) { g_calls.push_back("csi init"); return 1; }
void kovavesk_csi_video_uninit(void) { g_calls.push_back("csi uninit"); }
int kovavesk_hdmitx_display_init(void) { g_calls.push_back("hdmitx init"); return 0; }
void kovavesk_hdmitx_display_uninit(void) { g_calls.push_back("hdmitx uninit"); }
void delayed_playback_init(void) { g_calls.push_back("replay init"); }
void delayed_playback_uninit(void) { g_calls.push_back("replay uninit"); }
void kovavesk_uvc_camera_capture_init(void) { g_calls.push_back("camera init"); }
void kovavesk_uvc_camera_capture_uninit(void) { g_calls.push_back("camera uninit"); }

// The stop is not the start reversed: replay and camera end first, then dvp, csi and hdmitx end in
// the order they started.
TEST(VideoModules, StartAndStopInTheirOrder) {
  g_calls.clear();
  kovavesk_video_ctrl_init();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"dvp init", "csi init", "hdmitx init", "replay init", "camera init"}));
  g_calls.clear();
  kovavesk_video_ctrl_uninit();
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"replay uninit", "camera uninit", "dvp uninit", "csi uninit", "hdmitx uninit"}));
}
