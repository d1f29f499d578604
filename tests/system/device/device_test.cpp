// The whole device on one PC, started exactly as scripts/run starts it (the
// simulated boards, HDMI chips, controld, nginx with its RTMP module, a
// simulated USB disk and panelui with the engine on a virtual display) in a
// private network namespace, then a show driven through the real peers: the
// Python protocol client over UDP, the simulated front panel's control FIFO,
// nginx's recording and the files on the simulated disk read by
// ffprobe/ffmpeg, the simulated HDMI output's PNG dump. Ctrl-C ends it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "device_run.h"
#include "fpga_state.h"
#include "hdmi_frames.h"
#include "netns.h"
#include "stream_frames.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOnAirKey = 28, kRecordKey = 29;
constexpr double kTonePitch = 1000.0;  // the simulated programme sound card's tone

bool waitFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return done();
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool shows(const CentreSample& s, int input) {
  const Rgb want = sim_input_colour(input);
  return std::abs(s.r - want.r) < 20 && std::abs(s.g - want.g) < 20 && std::abs(s.b - want.b) < 20;
}

class Device {
 public:
  explicit Device(const std::string& root) : root_(root) {}
  std::string path(const std::string& device_path) const { return root_ + device_path; }

  void panel(const std::string& line) const { std::ofstream(path("/dev/boards.ctl")) << line << "\n"; }
  void pressKey(int key) const {
    panel("panel key " + std::to_string(key) + " 1 0");
    panel("panel key " + std::to_string(key) + " 2 0");
  }
  // One request through the Python protocol client; the reply frames it
  // printed, "command sub d0 d1 d2" each.
  std::string ask(int command, int sub, int d0 = 0, int d1 = 0) const {
    return command_output(std::string("cd '") + PEER_DIR +
                          "' && python3 -c 'import sys; from kova_peer import *; p = Peer(); "
                          "[print(f.command, f.sub, *f.data) for f in p.ask(request(0, 1, " +
                          std::to_string(command) + ", " + std::to_string(sub) + ", " + std::to_string(d0) + ", " +
                          std::to_string(d1) + "), first=3.0)]'");
  }
  // The input the programme composition shows full screen (-1: none yet).
  int programmeInput() const {
    FpgaVideoState s;
    if (!fpga_state_read(&s)) return -1;
    const FpgaLayerState& l = s.layer(true, 0);
    return l.on && !s.layer(true, 1).on ? l.input : -1;
  }
  int presetInput() const {
    FpgaVideoState s;
    if (!fpga_state_read(&s)) return -1;
    const FpgaLayerState& l = s.layer(false, 0);
    return l.on && !s.layer(false, 1).on ? l.input : -1;
  }
  std::string streamRecording() const { return path("/rtmp/rec/programme.flv"); }
  // The recordings on one simulated disk, oldest first.
  std::vector<std::string> recordings(const std::string& disk) const {
    std::vector<std::string> files;
    const fs::path folder = path("/media/udisk/" + disk + "/kova-brel/record");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  std::string root_;
};

// What a take changed in the stream, in seconds of stream from the last
// packet written before it: `change` when the first frame no longer shows
// the old input, `shown` when the first frame shows the new one (-1: none
// within the wait); `fpga`: wall-clock seconds until the simulated FPGA had
// the new input on the programme.
struct TakeTimes {
  double change = -1, shown = -1, fpga = -1;
  std::string seen;  // the last centre colour seen while waiting
};

TakeTimes takeTimes(const Device& device, int from, int to, const std::function<void()>& take) {
  TakeTimes t;
  const double last_before = lastVideoTime(device.streamRecording());
  if (last_before < 0) return t;
  const auto start = std::chrono::steady_clock::now();
  take();
  if (waitFor([&] { return device.programmeInput() == to; }, 5000))
    t.fpga = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  waitFor(
      [&] {
        const std::vector<CentreSample> now = centreColours(device.streamRecording());
        for (const CentreSample& s : now) {
          if (s.seconds <= last_before) continue;
          if (t.change < 0 && !shows(s, from)) t.change = s.seconds - last_before;
          if (shows(s, to)) {
            t.shown = s.seconds - last_before;
            return true;
          }
        }
        if (!now.empty())
          t.seen = std::to_string(now.back().r) + " " + std::to_string(now.back().g) + " " +
                   std::to_string(now.back().b);
        return false;
      },
      20000);
  return t;
}

// Sends one datagram to controld and waits for its reply: the take is timed
// from the moment it leaves, not from an interpreter's start.
bool sendAndAwaitReply(const std::string& frame) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1000);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char reply[1200];
  const bool ok = sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                      ssize_t(frame.size()) &&
                  recv(fd, reply, sizeof reply, 0) > 0;
  close(fd);
  return ok;
}

std::string sanitizerReports(const std::string& root) {
  std::string found;
  for (const char* log : {"/controld.log", "/panelui.log", "/boards.log", "/hdmichip_sim.log"}) {
    const std::string text = readText(root + log);
    for (const char* mark : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"}) {
      const size_t at = text.find(mark);
      if (at != std::string::npos) found += std::string(log) + ": " + text.substr(at, 400) + "\n";
    }
  }
  return found;
}

TEST(WholeDevice, StartsPlaysAShowEndToEndAndStopsOnCtrlC) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);

    // Start-up: every program up, the guide printed, controld answering.
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::vector<pid_t> programs = run.programs();
    ASSERT_GE(programs.size(), 6u) << "boards, chips, controld, nginx, panelui, Xvfb\n" << run.output();
    for (pid_t pid : programs) EXPECT_TRUE(processAlive(pid)) << "pid " << pid << " died\n" << run.output();
    for (const char* line : {"ffplay rtmp://127.0.0.1:", "UDP 127.0.0.1:1000", "card0.dump", "boards.ctl",
                             "/media/udisk/sda1/kova-brel/record", "Ctrl-C"})
      EXPECT_NE(run.output().find(line), std::string::npos) << "the guide names " << line;
    EXPECT_EQ(device.ask(0xA2, 24).substr(0, 7), "162 24 ") << "controld answers the T-bar report request";
    const std::string ui_log = readText(r + "/panelui.log");
    size_t at = 0;
    for (const char* line : {"== hw version is :1 ---", "sdk_init_finish", "----------------engine_init_finish",
                             "---engine_load_finish=", "---obj/objUrl="}) {
      at = ui_log.find(line, at);
      ASSERT_NE(at, std::string::npos) << "panelui start-up line missing or out of order: " << line << "\n" << ui_log;
    }

    // The show: ONAIR and RECORD on the front panel start the stream and the
    // recording through panelui and the engine.
    const int programme = device.programmeInput(), preset = device.presetInput();
    ASSERT_GE(programme, 0) << readText(r + "/tmp/fpga_sim.state");
    ASSERT_GE(preset, 0) << readText(r + "/tmp/fpga_sim.state");
    ASSERT_NE(programme, preset);
    device.pressKey(kOnAirKey);
    device.pressKey(kRecordKey);
    std::string seen;
    ASSERT_TRUE(waitFor(
        [&] {
          const std::vector<CentreSample> frames = centreColours(device.streamRecording());
          return frames.size() > 30 && shows(frames.back(), programme);
        },
        30000))
        << "nginx's recording shows the programme input\n"
        << readText(r + "/rtmp/logs/error.log") << readText(r + "/panelui.log").substr(0, 6000);
    EXPECT_EQ(streamSummary(device.streamRecording()), "h264,1920,1080\naac,48000,2\n");

    // A take over UDP, then one from the panel's take key: the stream shows
    // the other input within a second of the simulated FPGA's take, which
    // switches at the end of its transition.
    // The take request's bytes come from the protocol client.
    const std::string take_frame = command_output(std::string("cd '") + PEER_DIR +
                                                  "' && python3 -c 'import sys; from kova_peer import *; "
                                                  "sys.stdout.write(request(0, 2, 0x78, 0, 0, 0).decode())'");
    ASSERT_EQ(take_frame.size(), 19u) << take_frame;
    const TakeTimes udp = takeTimes(device, programme, preset, [&] { EXPECT_TRUE(sendAndAwaitReply(take_frame)); });
    EXPECT_GE(udp.shown, 0) << "after the UDP take the stream shows " << udp.seen;
    ASSERT_GE(udp.fpga, 0) << "the FPGA did not take";
    EXPECT_LT(udp.change - udp.fpga, 1.0) << "the FPGA took " << udp.fpga << " s";
    const TakeTimes panel =
        takeTimes(device, preset, programme, [&] { device.panel("panel frame 0x78 0 0 0 0"); });
    EXPECT_GE(panel.shown, 0) << "after the panel take the stream shows " << panel.seen;
    ASSERT_GE(panel.fpga, 0) << "the FPGA did not take";
    EXPECT_LT(panel.change - panel.fpga, 1.0) << "the FPGA took " << panel.fpga << " s";
    printf("take over UDP: stream changes after %.3f s, shows the new input after %.3f s, FPGA %.3f s\n", udp.change,
           udp.shown, udp.fpga);
    printf("panel take: stream changes after %.3f s, shows the new input after %.3f s, FPGA %.3f s\n", panel.change,
           panel.shown, panel.fpga);

    // The programme sound is the simulated card's tone.
    EXPECT_NEAR(tonePitch(device.streamRecording(), 2.0), kTonePitch, 20.0)
        << command_output("ffprobe -v error -show_entries stream=codec_type,duration,nb_frames -count_frames -of csv=p=0 '" +
                          device.streamRecording() + "'");

    // The recording on the simulated disk; pulling it and plugging a
    // second one moves the recording on.
    ASSERT_TRUE(waitFor([&] { return !device.recordings("sda1").empty(); }, 10000));
    const std::string first = device.recordings("sda1").front();
    EXPECT_TRUE(waitFor([&] { return streamSummary(first) == "h264,1920,1080\naac,48000,2\n"; }, 10000))
        << streamSummary(first);
    // The second disk is in place before the df stand-in lists it, and it
    // is listed in the same moment the first one goes.
    fs::create_directories(r + "/media/udisk/sdb1");
    std::ofstream(r + "/sim/udisk/mounted", std::ios::trunc) << "sdb1\n";
    EXPECT_TRUE(waitFor([&] { return !device.recordings("sdb1").empty(); }, 15000))
        << "no recording on the second disk\n" << readText(r + "/panelui.log").substr(0, 6000);

    // The simulated HDMI output dumps what it shows.
    std::ofstream(r + "/dev/dri/card0.dump").flush();
    EXPECT_TRUE(waitFor([&] { return fs::exists(r + "/dev/dri/card0.png"); }, 10000));
    EXPECT_EQ(command_output("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + r +
                             "/dev/dri/card0.png'"),
              "png,1920,1080\n");

    // Ctrl-C: the script ends, every program it started has gone, and the
    // files it wrote read to the end.
    const int stop = run.interrupt(60000);
    ASSERT_NE(stop, -1) << "the script still runs 60 s after SIGINT\n" << run.output();
    EXPECT_TRUE(WIFEXITED(stop) && WEXITSTATUS(stop) == 0) << stop << "\n" << run.output();
    for (pid_t pid : programs) EXPECT_FALSE(processAlive(pid)) << "pid " << pid << " outlived the script";
    std::vector<std::string> files = device.recordings("sda1");
    for (const std::string& f : device.recordings("sdb1")) files.push_back(f);
    files.push_back(device.streamRecording());
    for (const std::string& f : files) {
      std::string errors;
      EXPECT_TRUE(decodesCleanly(f, &errors)) << f << ":\n" << errors;
      EXPECT_EQ(streamSummary(f), "h264,1920,1080\naac,48000,2\n") << f;
    }
    EXPECT_EQ(sanitizerReports(r), "");
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
