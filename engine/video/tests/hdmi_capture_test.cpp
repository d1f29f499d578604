// The HDMI-derived captures on the simulated board's nodes: records from the
// format files, and the supervisors on a stepped virtual clock (capture
// threads, fed by the simulated nodes, run in real time). Logging fakes of
// media-ctl and v4l2-ctl on PATH record what the programme path runs.
#include "hdmi_capture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/stepped_clock.h"
#include "device_root.h"
#include "fourcc.h"
#include "hdmi_frames.h"
#include "systick.h"
#include "v4l2_port.h"
#include "v4l2_sim.h"

namespace {

constexpr const char* kPvw = "/usr/sddata/pvw_format.sav";
constexpr const char* kOut = "/usr/sddata/out_format.sav";
constexpr const char* kMultiview = "/dev/video0";
constexpr const char* kProgramme = "/dev/video5";

std::atomic<int> g_frames{0};
int countFrame(void*, int, _Zarkeno_Video_Format_Enum) {
  ++g_frames;
  return 0;
}

std::string formatBytes(const std::string& digits) {
  std::string b = digits;
  b.resize(3, '\0');
  return b;
}

// Runs body in a child process in which path is on a read-only mount, so
// even the superuser cannot open it for writing.
int withReadOnlyFile(const std::string& path, const std::function<bool()>& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() != 0) {
      chmod(path.c_str(), 0444);
    } else if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
               mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
               mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      _exit(3);
    }
    if (fopen(path.c_str(), "rb+")) _exit(4);  // still writable: the check would prove nothing
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct PreviewCase {
  const char* name;
  const char* bytes;  // nullptr: no file
  bool read_only;
  uint32_t width, height;
};

class PreviewSize : public testing::TestWithParam<PreviewCase> {
 protected:
  TempDeviceRoot root;
};

TEST_P(PreviewSize, IsReadOnceFromThePreviewFormatFile) {
  const PreviewCase c = GetParam();
  if (c.bytes) root.writeFile(kPvw, formatBytes(c.bytes));
  auto check = [&] {
    rk3568_dvp_dev_detect_init();
    _Zarkeno_Video_Dev_Msg r;
    EXPECT_EQ(rk3568_dvp_dev_probe_format(0, &r), 1);
    EXPECT_STREQ(r.node, "/dev/video0");
    EXPECT_EQ(r.signal, 1);
    EXPECT_EQ(r.format_count, 1);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.formats[0].fourcc, FOURCC_NV12);
    EXPECT_FLOAT_EQ(r.formats[0].fps, 60.0f);
    EXPECT_EQ(r.formats[0].width, c.width);
    EXPECT_EQ(r.formats[0].height, c.height);
    return !testing::Test::HasFailure();
  };
  if (c.read_only)
    EXPECT_EQ(withReadOnlyFile(root.root() + kPvw, check), 0);
  else
    check();
  rk3568_dvp_dev_detect_uninit();
  _Zarkeno_Video_Dev_Msg r;
  EXPECT_EQ(rk3568_dvp_dev_probe_format(0, &r), 1);
  EXPECT_EQ(r.signal, 0) << "cleared";
  EXPECT_EQ(rk3568_dvp_dev_probe_format(1, &r), -1);
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewSize,
                         testing::Values(PreviewCase{"Missing", nullptr, false, 1280, 720},
                                         PreviewCase{"Two", "2", false, 1280, 720},
                                         PreviewCase{"Ten", "10", false, 1920, 1080},
                                         PreviewCase{"TenReadOnly", "10", true, 1280, 720},
                                         PreviewCase{"Hundred", "100", false, 1280, 720}),
                         [](const testing::TestParamInfo<PreviewCase>& i) { return std::string(i.param.name); });

TEST(ProgrammeRecord, FollowsTheOutputFormatTable) {
  struct Case {
    int code;
    uint32_t width, height;
    float fps;
  };
  const Case cases[] = {{2, 1280, 720, 60},
                        {3, 1280, 720, 59.94f},
                        {4, 1280, 720, 50},
                        {5, 1280, 720, 30},
                        {6, 1280, 720, 29.97f},
                        {7, 1280, 720, 25},
                        {8, 1280, 720, 24},
                        {9, 1280, 720, 23.98f},
                        {10, 1920, 1080, 60},
                        {11, 1920, 1080, 59.94f},
                        {12, 1920, 1080, 50},
                        {13, 1920, 1080, 30},
                        {14, 1920, 1080, 30},
                        {15, 1920, 1080, 29.97f},
                        {16, 1920, 1080, 29.97f},
                        {17, 1920, 1080, 25},
                        {18, 1920, 1080, 25},
                        {19, 1920, 1080, 24},
                        {20, 1920, 1080, 24},
                        {21, 1920, 1080, 23.98f},
                        {22, 1920, 1080, 23.98f},
                        {70, 1080, 1920, 60},
                        {0, 0, 0, 0},
                        {1, 0, 0, 0},
                        {23, 0, 0, 0},
                        {69, 0, 0, 0},
                        {71, 0, 0, 0},
                        {99, 0, 0, 0}};
  for (const Case& c : cases) {
    _Zarkeno_Video_Dev_Msg r{};
    r.kind = 7;  // kept: the format thread writes only the format part
    rk3568_csi_record_for_code(c.code, &r);
    const bool usable = c.width != 0;
    EXPECT_EQ(r.signal, usable ? 1 : 0) << c.code;
    EXPECT_EQ(r.format_count, usable ? 1 : 0) << c.code;
    EXPECT_EQ(r.formats[0].fourcc, usable ? FOURCC_NV12 : 0u) << c.code;
    EXPECT_EQ(r.formats[0].width, c.width) << c.code;
    EXPECT_EQ(r.formats[0].height, c.height) << c.code;
    EXPECT_FLOAT_EQ(r.formats[0].fps, c.fps) << c.code;
    EXPECT_EQ(r.kind, 7);
  }
}

TEST(ProgrammeRecord, AThreeDigitCodeTakesWhateverTheBridgeDelivers) {
  // 124 is the custom timing; the engine has no size for any index from 100 on.
  for (int code : {100, 123, 124, 125, 127}) {
    _Zarkeno_Video_Dev_Msg r{};
    rk3568_csi_record_for_code(code, &r);
    EXPECT_EQ(r.signal, 1) << code;
    EXPECT_EQ(r.format_count, 1) << code;
    EXPECT_EQ(r.formats[0].fourcc, FOURCC_NV12) << code;
    EXPECT_EQ(r.formats[0].width, 0u) << code;
    EXPECT_EQ(r.formats[0].height, 0u) << code;
  }
}

// The supervisors on the simulated board's nodes.
class Supervisors : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = root.root() + "/host-bin";
    mkdir(bin.c_str(), 0755);
    tool_log = root.root() + "/tools.log";
    for (const char* tool : {"media-ctl", "v4l2-ctl"}) {
      const std::string path = bin + "/" + tool;
      std::ofstream(path)
          << "#!/bin/sh\n{ printf '%s' \"${0##*/}\"; printf ' [%s]' \"$@\"; echo; } >> \"$KV_TOOL_LOG\"\n";
      chmod(path.c_str(), 0755);
    }
    old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);
    setenv("KV_TOOL_LOG", tool_log.c_str(), 1);
    root.writeFile("/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset", "");
    sim.addNode(sim_multiview_node());
    sim.addNode(sim_programme_node());
    v4l2_use_port(&sim);
    clock->sleepInRealTime("uvc_capture");
    g_frames = 0;
    for (_InputVideoDevStruct* d : {&mv, &pgm}) {
      d->callback = countFrame;
      d->cpu_core = -1;
    }
  }
  void TearDown() override {
    // No capture thread may read the clock while it goes away: the reboot
    // flag makes the supervisors close their captures (within a restart
    // pause at most) and keeps them closed. Then the sleepers are released
    // and the threads end on the real clock.
    root.writeFile("/tmp/will_reboot_flag", "");
    for (int i = 0; i < 7 && (uvc_video_is_running(&mv) || uvc_video_is_running(&pgm)); ++i) clock->advanceMs(1000);
    EXPECT_FALSE(uvc_video_is_running(&mv) || uvc_video_is_running(&pgm));
    clock.reset();
    rk3568_csi_dev_detect_uninit();
    csi_dev_ctrl_uninit(&pgm);
    rk3568_dvp_dev_detect_uninit();
    dvp_dev_ctrl_uninit(&mv);
    v4l2_use_port(nullptr);
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("KV_TOOL_LOG");
  }

  void startProgramme(int sleepers = 2) {
    rk3568_csi_dev_detect_init();
    ASSERT_EQ(csi_dev_ctrl_init(&pgm), 0);
    ASSERT_TRUE(clock->waitForSleepers(sleepers));
    letThreadsRunAnywhere();
  }
  void startMultiview(int sleepers = 1) {
    rk3568_dvp_dev_detect_init();
    ASSERT_EQ(dvp_dev_ctrl_init(&mv), 0);
    ASSERT_TRUE(clock->waitForSleepers(sleepers));
    letThreadsRunAnywhere();
  }
  // The supervisors pin themselves to core 3, as on the device. Test
  // processes running side by side must not all queue on that one core.
  static void letThreadsRunAnywhere() {
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &all);
    if (DIR* d = opendir("/proc/self/task")) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') sched_setaffinity(pid_t(atoi(e->d_name)), sizeof all, &all);
      closedir(d);
    }
  }
  // Ticks at which events of a kind happened on a node.
  std::vector<uint32_t> ticks(const char* node, SimEvent::Kind kind) {
    std::vector<uint32_t> out;
    for (const SimEvent& e : sim.events(node))
      if (e.kind == kind) out.push_back(e.tick);
    return out;
  }
  std::vector<SimEvent> formats(const char* node) {
    std::vector<SimEvent> out;
    for (const SimEvent& e : sim.events(node))
      if (e.kind == SimEvent::SetFormat) out.push_back(e);
    return out;
  }
  std::vector<std::string> toolCalls() {
    std::ifstream in(tool_log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> ispCommands(uint32_t w, uint32_t h) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string ws = std::to_string(w), hs = std::to_string(h);
    return {"media-ctl [-d] [" + root.root() + "/dev/media1] [--set-v4l2] [\"rkisp-isp-subdev\":0[fmt:UYVY8_2X8/" +
                size + "]]",
            "media-ctl [-d] [" + root.root() + "/dev/media1] [--set-v4l2] [\"rkisp-isp-subdev\":0[crop:(0,0)/" + size +
                "]]",
            "v4l2-ctl [-d] [" + root.root() + "/dev/video5] [--set-fmt-video=width=" + ws + ",height=" + hs +
                ",pixelformat=NV12] [--stream-mmap=3] [--set-crop=top=0,left=0,width=" + ws + ",height=" + hs +
                "] [--stream-poll] [--stream-count=3]"};
  }
  // Advances virtual time in steps, letting real-time capture threads run.
  void advance(uint64_t ms, uint64_t step = 10) {
    for (uint64_t done = 0; done < ms; done += step) clock->advanceMs(std::min(step, ms - done));
  }
  // Frames reach the callback. Virtual time moves on meanwhile: on a loaded
  // machine a first frame can miss the 550 ms select time-out, and then the
  // supervisor's restart brings the next.
  bool waitFramesFlowing() {
    return advanceUntil([] { return g_frames > 3; }, 20000);
  }
  // Moves virtual time on in 10 ms steps, with a pause of real time each,
  // until done (at most ms of virtual time): for what a real-time thread and
  // the supervisor do together. Once that virtual time is spent, real time
  // still runs (up to kRealWait): a capture thread starting or ending on a
  // machine busy with other tests takes its share of the cores, not a share
  // of the virtual time.
  bool advanceUntil(const std::function<bool()>& done, uint64_t ms = 3000) {
    static constexpr auto kRealWait = std::chrono::seconds(60);
    const auto end = std::chrono::steady_clock::now() + kRealWait;
    for (uint64_t waited = 0; !done() && std::chrono::steady_clock::now() < end;) {
      if (waited < ms) {
        clock->advanceMs(10);
        waited += 10;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // Moves virtual time on by ms in 50 ms steps, with a pause of real time
  // each, for what the supervisor does in real time.
  void advanceWithPauses(uint64_t ms) {
    for (uint64_t done = 0; done < ms; done += 50) {
      clock->advanceMs(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool waitRealFor(const std::function<bool()>& done, int ms = 3000) {
    for (int i = 0; i < ms; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  TempDeviceRoot root;
  std::string bin, tool_log, old_path;
  V4l2Sim sim;
  std::unique_ptr<SteppedClock> clock = std::make_unique<SteppedClock>();
  _InputVideoDevStruct mv, pgm;
};

TEST_F(Supervisors, MissingOutFormatCapturesTheProgrammeAt1080p60) {
  startProgramme();
  advance(100);
  ASSERT_EQ(uvc_video_is_running(&pgm), 1);
  const auto f = formats(kProgramme);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].type, uint32_t(V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE));
  EXPECT_EQ(f[0].width, 1920u);
  EXPECT_EQ(f[0].height, 1080u);
  EXPECT_FLOAT_EQ(pgm.format.fps, 60.0f);
  EXPECT_EQ(toolCalls(), ispCommands(1920, 1080));
  EXPECT_TRUE(waitFramesFlowing()) << "frames flow";
}

TEST_F(Supervisors, OutputFormatChangeRestartsTheProgrammeAfterFiveSeconds) {
  root.writeFile(kOut, formatBytes("10"));
  startProgramme();
  advance(100);
  ASSERT_EQ(uvc_video_is_running(&pgm), 1);
  ASSERT_EQ(toolCalls().size(), 3u);

  testing::internal::CaptureStdout();
  root.writeFile(kOut, formatBytes("2"));
  advance(600);  // the format thread reads every 500 ms; the supervisor follows within 30 ms
  const std::vector<uint32_t> closes = ticks(kProgramme, SimEvent::Close);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(uvc_video_is_running(&pgm), 0);
  advance(4500);
  EXPECT_EQ(ticks(kProgramme, SimEvent::Open).size(), 1u) << "still closed";
  advance(600);
  const std::vector<uint32_t> opens = ticks(kProgramme, SimEvent::Open);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_GE(opens[1] - closes[0], 5000u);
  EXPECT_LE(opens[1] - closes[0], 5000u + 30);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("will restart video_dev->errorno:0"), std::string::npos);
  const auto f = formats(kProgramme);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].width, 1280u);
  EXPECT_EQ(f[1].height, 720u);
  std::vector<std::string> calls = toolCalls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.end()), ispCommands(1280, 720));
  EXPECT_NE(out.find("==wyl sys exec : media-ctl -d " + root.root() +
                     "/dev/media1 --set-v4l2 '\"rkisp-isp-subdev\":0[fmt:UYVY8_2X8/1280x720]'\n"),
            std::string::npos)
      << "the command text as printed";
  EXPECT_EQ(uvc_video_is_running(&pgm), 1);
}

TEST_F(Supervisors, CodesWithoutAProgrammeFormatKeepTheCaptureClosed) {
  root.writeFile(kOut, formatBytes("10"));
  startProgramme();
  advance(100);
  ASSERT_EQ(uvc_video_is_running(&pgm), 1);
  // The capture thread the supervisor starts and stops runs in real time,
  // which a busy machine can hold up: a running capture whose first frame
  // missed the select time-out is restarted (and opened once more), as it
  // should. The opens are counted from the moment the capture is closed,
  // and once frames flow again they stay as they are: past a restart pause
  // (5 s), no further open.
  const auto opens = [&] { return ticks(kProgramme, SimEvent::Open).size(); };
  for (const char* code : {"0", "1", "23", "69", "71", "99"}) {
    root.writeFile(kOut, formatBytes(code));
    advance(600);
    EXPECT_TRUE(advanceUntil([&] { return uvc_video_is_running(&pgm) == 0 && sim.openDescriptors(kProgramme) == 0; }))
        << code;
    const size_t closedOpens = opens();
    advance(2000);
    EXPECT_EQ(opens(), closedOpens) << code << ": no start without a format";
    root.writeFile(kOut, formatBytes("10"));
    advance(600);
    const int framesBefore = g_frames;
    // Virtual time goes on for as long as the real wait lasts: a start whose
    // first frame comes late is restarted after a pause of virtual time, and
    // on a loaded machine under the thread sanitizer several such restarts
    // used up 20 s of it, so that the next start never came.
    EXPECT_TRUE(advanceUntil(
        [&] { return uvc_video_is_running(&pgm) == 1 && opens() > closedOpens && g_frames > framesBefore + 3; }, 300000))
        << "after " << code;
    const size_t settled = opens();
    advanceWithPauses(6000);
    EXPECT_FALSE(waitRealFor([&] { return opens() > settled; }, 300))
        << "after " << code << ": restarted once the format was back";
    EXPECT_EQ(uvc_video_is_running(&pgm), 1) << "after " << code;
  }
}

TEST_F(Supervisors, ACustomFormatCapturesWhatTheNodeDeliversAndKeepsRunning) {
  root.writeFile(kOut, formatBytes("124"));
  startProgramme();
  ASSERT_TRUE(waitFramesFlowing()) << "the programme is captured with the custom format";
  _Zarkeno_Video_Format_Enum delivered{};
  ASSERT_TRUE(rk3568_csi_dev_delivered_format(&delivered));
  // The node as it stands: its first size and rate.
  EXPECT_EQ(delivered.width, 1920u);
  EXPECT_EQ(delivered.height, 1080u);
  EXPECT_FLOAT_EQ(delivered.fps, 60.0f);
  EXPECT_EQ(pgm.format.width, 1920u);
  EXPECT_TRUE(toolCalls().empty()) << "no size of its own for the image processor";
  // Another three-digit code, and the capture goes on as it is. (Counted
  // from here: a start held up on a busy machine can time out once and be
  // restarted, as it should.)
  const size_t opens = ticks(kProgramme, SimEvent::Open).size();
  root.writeFile(kOut, formatBytes("110"));
  advance(6000, 50);
  EXPECT_EQ(uvc_video_is_running(&pgm), 1);
  EXPECT_EQ(ticks(kProgramme, SimEvent::Open).size(), opens) << "never restarted";
  // A format with a size of its own brings its own capture back.
  root.writeFile(kOut, formatBytes("2"));
  advance(6000, 50);
  ASSERT_EQ(uvc_video_is_running(&pgm), 1);
  ASSERT_TRUE(rk3568_csi_dev_delivered_format(&delivered));
  EXPECT_EQ(delivered.width, 1280u);
  EXPECT_EQ(toolCalls(), ispCommands(1280, 720));
}

TEST_F(Supervisors, RebootFlagKeepsBothDevicesClosed) {
  root.writeFile(kPvw, formatBytes("10"));
  root.writeFile(kOut, formatBytes("10"));
  startMultiview(1);
  startProgramme(3);
  advance(100);
  ASSERT_EQ(uvc_video_is_running(&mv), 1);
  ASSERT_EQ(uvc_video_is_running(&pgm), 1);
  root.writeFile("/tmp/will_reboot_flag", "");
  advance(100);
  EXPECT_EQ(uvc_video_is_running(&mv), 0);
  EXPECT_EQ(uvc_video_is_running(&pgm), 0);
  const uint64_t sleeps = clock->sleeps();
  advance(10000, 1000);
  EXPECT_EQ(sim.openDescriptors(kMultiview), 0);
  EXPECT_EQ(sim.openDescriptors(kProgramme), 0);
  // Two supervisors at one pass a second and the format thread at two.
  EXPECT_LE(clock->sleeps() - sleeps, 10u * 2 + 20 + 4);
  unlink((root.root() + "/tmp/will_reboot_flag").c_str());
  advance(1100);
  EXPECT_EQ(uvc_video_is_running(&mv), 1);
  EXPECT_EQ(uvc_video_is_running(&pgm), 1);
}

TEST_F(Supervisors, CaptureThreadThatEndedIsRestartedAfterASecond) {
  root.writeFile(kPvw, formatBytes("2"));
  startMultiview();
  advance(50);
  ASSERT_EQ(uvc_video_is_running(&mv), 1);
  EXPECT_EQ(formats(kMultiview).at(0).width, 1280u);
  SimFaults f;
  f.no_frames = true;
  sim.setFaults(kMultiview, f);
  ASSERT_TRUE(waitRealFor([&] { return mv.errorno == kCaptureErrTimeout; }));
  testing::internal::CaptureStdout();
  advance(40);
  const std::vector<uint32_t> closes = ticks(kMultiview, SimEvent::Close);
  ASSERT_EQ(closes.size(), 1u);
  sim.setFaults(kMultiview, SimFaults{});
  advance(1100);
  const std::vector<uint32_t> opens = ticks(kMultiview, SimEvent::Open);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_GE(opens[1] - closes[0], 1000u);
  EXPECT_LE(opens[1] - closes[0], 1000u + 30);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("will restart video_dev->errorno:1"), std::string::npos);
  EXPECT_EQ(mv.errorno, kCaptureErrNone);
}

// A node that never opens: 30 ms passes for the first 50 failures, 3 ms up to
// the 300th, then no more starts and a pass a second.
TEST_F(Supervisors, MultiviewStartsBackOffAndStopAfterThe300thFailure) {
  SimFaults missing;
  missing.missing = true;
  sim.setFaults(kMultiview, missing);
  startMultiview();
  advance(3000, 50);
  const std::vector<uint32_t> attempts = ticks(kMultiview, SimEvent::Stat);
  ASSERT_EQ(attempts.size(), 300u);
  for (size_t k = 1; k < attempts.size(); ++k) {
    const uint32_t gap = attempts[k] - attempts[k - 1];
    EXPECT_EQ(gap, k <= 50 ? 30u : 3u) << "after failure " << k;
  }
  const uint64_t sleeps = clock->sleeps();
  advance(10000, 500);
  EXPECT_EQ(ticks(kMultiview, SimEvent::Stat).size(), 300u) << "no start after the 300th failure";
  EXPECT_GE(clock->sleeps() - sleeps, 9u);
  EXPECT_LE(clock->sleeps() - sleeps, 11u) << "one pass a second";
}

TEST_F(Supervisors, ProgrammePulsesTheBridgeResetOnceAfterItsHundredthFailure) {
  SimFaults missing;
  missing.missing = true;
  sim.setFaults(kProgramme, missing);
  root.writeFile(kOut, formatBytes("10"));
  testing::internal::CaptureStdout();
  startProgramme();
  // 99 passes of 30 ms, the 30 ms pass after the 100th failure, the reset's
  // 2 s, then 3 ms to the 102nd attempt. Every attempt runs three commands:
  // stop there.
  advance(50);
  ASSERT_FALSE(ticks(kProgramme, SimEvent::Stat).empty());
  const uint32_t end = ticks(kProgramme, SimEvent::Stat)[0] + 99 * 30 + 30 + 2000 + 3;
  advance(end - systick_getTick() + 1, 50);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<uint32_t> attempts = ticks(kProgramme, SimEvent::Stat);
  ASSERT_EQ(attempts.size(), 102u);
  for (size_t k = 1; k < 100; ++k) EXPECT_EQ(attempts[k] - attempts[k - 1], 30u) << k;
  EXPECT_EQ(attempts[100] - attempts[99], 30u + 2000) << "the reset and its 2 s before the 101st";
  EXPECT_EQ(attempts[101] - attempts[100], 3u);
  const std::string reset =
      "==wyl sys exec : echo 1 > " + root.root() + "/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset\n";
  const size_t first = out.find(reset);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(out.find(reset, first + 1), std::string::npos) << "once";
  EXPECT_EQ(root.readFile("/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset"), "1\n");
  EXPECT_EQ(toolCalls().size(), 3 * attempts.size()) << "the set-up commands before every start";
}

}  // namespace
