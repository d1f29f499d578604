// Real pages: Debian's WPE WebKit (its own web and network processes) renders
// file:// pages the tests write, and the overlay shows them on the simulated
// HDMI output. Each case runs in a process of its own, which keeps the one
// process-wide overlay to itself.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "device_root.h"
#include "hdmitx_display.h"
#include "html_overlay.h"
#include "kms_port.h"
#include "kms_sim.h"
#include "mapped_libraries.h"

// WebKit keeps small allocations of pages still in flight when a test
// process exits; they are the library's, not the overlay's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libWPEWebKit-1.1.so\n"; }

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Rgb = std::array<int, 3>;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// The simulated board for the whole process: device root, HDMI output on the
// simulated card, WebKit's folders inside the root. Never torn down: the
// overlay's threads use it until the process ends.
struct Stage {
  TempDeviceRoot root;
  KmsSim sim;
  bool output;
  explicit Stage(bool node, bool with_output) : output(with_output) {
    setenv("DEVICE_SIM", "1", 1);
    setenv("XDG_CACHE_HOME", root.prepare("/tmp/xdg/cache/x").c_str(), 1);
    setenv("XDG_DATA_HOME", root.prepare("/tmp/xdg/data/x").c_str(), 1);
    root.prepare("/sys/class/drm/card0-HDMI-A-1/status");  // the output's link reset writes there
    if (node) root.writeFile("/dev/dri/card0", "");
    if (!output) return;
    kms_use_port(&sim);
    // The output connects 3.8 s after start, in real time: while WebKit starts.
    kovavesk_hdmitx_display_init();
  }
  // Ends the page and waits until no frame is on its way to the output, so
  // that the output can be stopped under it.
  void stopOverlay() {
    html_overlay_stop();
    HTMLOverlay::Context& ctx = html_overlay().context();
    uint64_t exported = html_overlay().framesExported();
    for (int quiet = 0; quiet < 30;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      bool idle;
      {
        std::lock_guard<std::mutex> lock(ctx.frame_mutex);
        idle = ctx.frames.empty();
        for (auto& flag : ctx.in_use) idle = idle && !flag.load();
      }
      const uint64_t now = html_overlay().framesExported();
      quiet = idle && now == exported ? quiet + 1 : 0;
      exported = now;
    }
  }
  std::string writePage(const std::string& name, const std::string& body) {
    const std::string path = root.prepare("/tmp/pages/" + name);
    std::ofstream(path) << "<!DOCTYPE html><html><head><style>html,body{margin:0;width:100%;height:100%;}"
                           "div{position:fixed;width:50%;height:50%;}</style></head><body>"
                        << body << "</body></html>";
    return "file://" + path;
  }
  std::string colourPage(const std::string& name, const char* css_colour) {
    return writePage(name, std::string("<div style=\"left:0;top:0;width:100%;height:100%;background:") + css_colour +
                               "\"></div>");
  }
};

Stage* g_stage = nullptr;

Stage& stage(bool node = true, bool with_output = true) {
  if (!g_stage) g_stage = new Stage(node, with_output);
  return *g_stage;
}

// The output's threads must be stopped before the process exits.
class StopOutput : public testing::Environment {
 public:
  void TearDown() override {
    if (!g_stage) return;
    if (g_stage->output) {
      g_stage->stopOverlay();
      kovavesk_hdmitx_display_uninit();
    }
    g_stage->root.removeFolder();
  }
};
const auto* const g_stop_output = testing::AddGlobalTestEnvironment(new StopOutput);

bool near(const uint8_t* p, const Rgb& c, int tolerance = 12) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(p[i]) - c[i]) > tolerance) return false;
  return true;
}

// What the screen shows at (x, y) in a 1920 x 1080 picture.
bool screenShows(KmsScreen& screen, int x, int y, const Rgb& c) {
  if (screen.width != 1920 || screen.height != 1080) return false;
  return near(&screen.rgb[(size_t(y) * screen.width + x) * 3], c);
}

bool wholeScreenIs(Stage& s, const Rgb& c) {
  KmsScreen screen;
  if (!s.sim.screen(&screen)) return false;
  for (int y : {100, 540, 980})
    for (int x : {100, 960, 1820})
      if (!screenShows(screen, x, y, c)) return false;
  return true;
}

// Polls until done() holds (generous: WebKit renders in software, and CI machines are busy); each poll first runs tick (the test's own work).
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s,
             const std::function<void()>& tick = [] {}) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    tick();
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// WebKit processes this test process started (the bracket keeps the shell out).
int ownChildren(const std::string& name) {
  return std::atoi(
      command_output("pgrep -c -P " + std::to_string(getpid()) + " -f '[" + name.substr(0, 1) + "]" + name.substr(1) + "'")
          .c_str());
}

const int kQuadrants[4][2] = {{480, 270}, {1440, 270}, {480, 810}, {1440, 810}};
const Rgb kQuadrantColours[4] = {kRed, kGreen, kBlue, kWhite};

std::string quadrantPage(Stage& s) {
  return s.writePage("quadrants.html",
                     "<div style=\"left:0;top:0;background:#f00\"></div>"
                     "<div style=\"left:50%;top:0;background:#0f0\"></div>"
                     "<div style=\"left:0;top:50%;background:#00f\"></div>"
                     "<div style=\"left:50%;top:50%;background:#fff\"></div>");
}

bool quadrantsShown(Stage& s) {
  KmsScreen screen;
  if (!s.sim.screen(&screen)) return false;
  for (int i = 0; i < 4; ++i)
    if (!screenShows(screen, kQuadrants[i][0], kQuadrants[i][1], kQuadrantColours[i])) return false;
  return true;
}

TEST(HtmlOverlayPage, QuadrantsReachTheScreenAtTheirScaledPlaces) {
  Stage& s = stage();
  EXPECT_EQ(html_overlay_init(), 0);
  // WebKit's environment is in place when the start returns: set later, from
  // the overlay's thread, it would race the host program's own reads.
  const char* backend = getenv("WPE_BACKEND");
  EXPECT_STREQ(backend ? backend : "", "fdo");
  std::string url = quadrantPage(s);
  EXPECT_EQ(html_overlay_start(url.data()), 0);
  ASSERT_TRUE(waitFor([&] { return quadrantsShown(s); }));

  // ffmpeg reads the screen's dump, as a user would look at it.
  const std::string dump = s.root.prepare("/dev/dri/card0.dump"), png = s.root.prepare("/dev/dri/card0.png");
  std::ofstream(dump).put('\n');
  ASSERT_TRUE(waitFor([&] { return access(png.c_str(), R_OK) == 0 && access(dump.c_str(), F_OK) != 0; }));
  const std::string rgb = command_output("ffmpeg -v error -i '" + png + "' -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(rgb.size(), size_t(1920) * 1080 * 3);
  for (int i = 0; i < 4; ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(&rgb[(size_t(kQuadrants[i][1]) * 1920 + kQuadrants[i][0]) * 3]);
    EXPECT_TRUE(near(p, kQuadrantColours[i])) << "quadrant " << i << ": " << int(p[0]) << "," << int(p[1]) << ","
                                              << int(p[2]);
  }
  // The edges: rows and columns not flipped or shifted (the top-left corner is red, the bottom-right white).
  KmsScreen screen;
  ASSERT_TRUE(s.sim.screen(&screen));
  EXPECT_TRUE(screenShows(screen, 8, 8, kRed));
  EXPECT_TRUE(screenShows(screen, 1910, 1070, kWhite));
}

// WebKit and the libraries it brings are not linked into the engine: the
// overlay's set-up runs without them and the first page loads them.
TEST(HtmlOverlayPage, WebKitIsLoadedByTheFirstPageNotWithTheEngine) {
  Stage& s = stage();
  EXPECT_TRUE(library_mapped("libcastkit.so"));
  html_overlay_init();
  ASSERT_TRUE(waitFor([] { return html_overlay().context().buffers[0] != nullptr; }));  // set up
  EXPECT_FALSE(library_mapped("libWPEWebKit")) << "loaded before any page";
  EXPECT_FALSE(library_mapped("libsoup"));
  std::string url = s.colourPage("first.html", "#0f0");
  html_overlay_start(url.data());
  ASSERT_TRUE(waitFor([&] { return wholeScreenIs(s, kGreen); }));
  EXPECT_TRUE(library_mapped("libcastkit_webview.so"));
  EXPECT_TRUE(library_mapped("libWPEWebKit"));
}

TEST(HtmlOverlayPage, AStaticPageKeepsFramesComing) {
  Stage& s = stage();
  html_overlay_init();
  std::string url = s.colourPage("static.html", "#00f");
  html_overlay_start(url.data());
  ASSERT_TRUE(waitFor([&] { return wholeScreenIs(s, kBlue); }));
  std::this_thread::sleep_for(300ms);  // past the load
  // Two windows one after the other: the stream goes on, it is not a burst
  // at the load. (The rate itself is the benchmark's.)
  HTMLOverlay::Context& ctx = html_overlay().context();
  for (int window = 0; window < 2; ++window) {
    // Every frame shown was exported: in the window, or before it and still
    // waiting at its start: the one export between its count and its buffer,
    // those in the pinned buffers and those in the output ring.
    uint64_t exported_before;
    unsigned waiting = 1;
    {
      std::lock_guard<std::mutex> lock(ctx.frame_mutex);
      exported_before = html_overlay().framesExported();
      for (auto& flag : ctx.in_use) waiting += flag.load() ? 1 : 0;
    }
    waiting += unsigned(kovavesk_hdmitx_display_get_fifo_buf_total());
    const unsigned shown_before = kovavesk_hdmitx_display_get_input_frame_total();
    std::this_thread::sleep_for(1500ms);
    const unsigned shown = kovavesk_hdmitx_display_get_input_frame_total() - shown_before;
    const uint64_t exported = html_overlay().framesExported() - exported_before;
    EXPECT_GE(shown, 1u) << "window " << window;
    EXPECT_LE(shown, exported + waiting) << "window " << window << ": " << waiting << " waiting at its start";
  }
  EXPECT_TRUE(wholeScreenIs(s, kBlue));
}

TEST(HtmlOverlayPage, StopDropsQueuedPagesAndTheNextStartShows) {
  Stage& s = stage();
  testing::internal::CaptureStdout();
  html_overlay_stop();  // nothing shown: only the empty queue
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("=============HTMLOverlay::stop"), std::string::npos);
  EXPECT_EQ(out.find("cleanup"), std::string::npos);

  html_overlay_init();
  std::string red = s.colourPage("red.html", "#f00"), green = s.colourPage("green.html", "#0f0"),
              blue = s.colourPage("blue.html", "#00f");
  html_overlay_start(red.data());
  html_overlay_start(green.data());  // waits behind the page shown
  bool green_seen = false;
  auto watch = [&] { green_seen = green_seen || wholeScreenIs(s, kGreen); };
  ASSERT_TRUE(waitFor([&] { return wholeScreenIs(s, kRed); }, 60s, watch));
  html_overlay_stop();
  html_overlay_start(blue.data());
  ASSERT_TRUE(waitFor([&] { return wholeScreenIs(s, kBlue); }, 60s, watch));
  std::this_thread::sleep_for(500ms);
  watch();
  EXPECT_FALSE(green_seen);
  // A third page in the same process after two stops.
  html_overlay_stop();
  html_overlay_start(red.data());
  ASSERT_TRUE(waitFor([&] { return wholeScreenIs(s, kRed); }));
}

// Threads of this process with the given name.
int threadsNamed(const std::string& name) {
  return std::atoi(command_output("grep -lx '" + name + "' /proc/" + std::to_string(getpid()) +
                                  "/task/*/comm 2>/dev/null | wc -l")
                       .c_str());
}

TEST(HtmlOverlayPage, APageQueuedBeforeSetUpIsServedAfterwards) {
  Stage& s = stage();
  std::string url = s.colourPage("early.html", "#0f0");
  EXPECT_EQ(html_overlay_start(url.data()), 0);
  EXPECT_EQ(html_overlay_init(), 0);
  EXPECT_EQ(html_overlay_init(), 0);  // the engine started again: still one pair of threads
  EXPECT_TRUE(waitFor([&] { return wholeScreenIs(s, kGreen); }));
  // Threads WebKit starts from rx_thread inherit its name; tx_thread starts none.
  EXPECT_EQ(threadsNamed("tx_thread"), 1);
}

TEST(HtmlOverlayPage, WithoutTheCardNodeSetUpFailsAndNothingIsShown) {
  Stage& s = stage(false);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(html_overlay_init(), 0);
  std::string url = s.colourPage("never.html", "#f00");
  EXPECT_EQ(html_overlay_start(url.data()), 0);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(html_overlay_start(url.data()), 0);
  std::this_thread::sleep_for(300ms);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(err.find("Failed to open DRM device"), std::string::npos) << err;
  EXPECT_NE(out.find("initEGLPlatform failed"), std::string::npos) << out;
  EXPECT_EQ(out.find("HTMLOverlay WebTask uri="), std::string::npos);
  EXPECT_EQ(ownChildren("WPEWebProcess"), 0);
  EXPECT_EQ(html_overlay().framesExported(), 0u);
}

// A program named WPENetworkProcess that is not this process's child: the
// child of an owner this process starts, which dies with its owner. The
// owner is killed on every way out of the test (Child), and the program
// with it.
struct ForeignProcess {
  Child owner;
  pid_t pid = -1;
};

ForeignProcess startForeignNetworkProcess() {
  // Everything the children need is made before the fork: WebKit's threads
  // run beside this one.
  char name[] = "WPENetworkProcess", seconds[] = "60";
  char* const argv[] = {name, seconds, nullptr};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  fflush(nullptr);
  const pid_t owner = fork();
  if (owner == 0) {
    const pid_t me = getpid();
    const pid_t program = fork();
    if (program == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() == me) execv("/bin/sleep", argv);
      _exit(127);
    }
    (void)!write(fds[1], &program, sizeof program);
    if (program > 0) waitpid(program, nullptr, 0);
    _exit(0);
  }
  close(fds[1]);
  ForeignProcess f{Child(owner)};
  if (f.owner && read(fds[0], &f.pid, sizeof f.pid) != ssize_t(sizeof f.pid)) f.pid = -1;
  close(fds[0]);
  return f;
}

TEST(HtmlOverlayPage, StopLeavesAnotherProgramsNetworkProcessAlone) {
  Stage& s = stage();
  const ForeignProcess foreign = startForeignNetworkProcess();
  ASSERT_GT(foreign.pid, 0);
  ASSERT_TRUE(waitFor(
      [&] {
        return command_output("ps -o args= -p " + std::to_string(foreign.pid)).rfind("WPENetworkProcess", 0) == 0;
      },
      5s));

  html_overlay_init();
  std::string red = s.colourPage("red.html", "#f00"), blue = s.colourPage("blue.html", "#00f");
  html_overlay_start(red.data());
  ASSERT_TRUE(waitFor([&] { return wholeScreenIs(s, kRed); }));
  ASSERT_EQ(ownChildren("WPENetworkProcess"), 1);
  EXPECT_EQ(webkit_get_network_process_pid() > 0, true);
  html_overlay_stop();
  html_overlay_start(blue.data());  // served once the clean-up is over
  ASSERT_TRUE(waitFor([&] { return wholeScreenIs(s, kBlue); }));
  EXPECT_TRUE(signalReported(foreign.pid, 0)) << "the foreign process was killed";
}

TEST(HtmlOverlayPage, PagesRenderWhileTheMainThreadIteratesTheDefaultContext) {
  Stage& s = stage();
  html_overlay_init();
  std::string url = quadrantPage(s);
  html_overlay_start(url.data());
  auto iterate = [] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  };
  ASSERT_TRUE(waitFor([&] { return quadrantsShown(s); }, 60s, iterate));
  std::string blue = s.colourPage("blue.html", "#00f");
  html_overlay_stop();
  html_overlay_start(blue.data());
  EXPECT_TRUE(waitFor([&] { return wholeScreenIs(s, kBlue); }, 60s, iterate));
}

TEST(HtmlOverlayPageDeathTest, AProgramExitsCleanlyWithAPageShown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // No HDMI output: the exit is the overlay's alone, with frames still coming.
        Stage& s = stage(true, false);
        html_overlay_init();
        std::string url = s.colourPage("exit.html", "#f00");
        html_overlay_start(url.data());
        if (!waitFor([] { return html_overlay().framesExported() >= 5; })) std::exit(3);
        s.root.removeFolder();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
