// The whole device on one PC, started exactly as scripts/run starts it (the
// simulated boards, HDMI chips, controld, nginx with its RTMP module, a
// simulated USB disk and panelui with the engine on a virtual display) in a
// private network namespace, then a show driven through the real peers: the
// Python protocol client over UDP, the simulated front panel's control FIFO,
// nginx's recording and the files on the simulated disk read by
// ffprobe/ffmpeg, the simulated HDMI output's PNG dump. Ctrl-C ends it.
#include <gtest/gtest.h>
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

// Seconds of stream from the last frame before a take to the first frame that
// shows `input`; -1 when no frame shows it within the wait. `fpga` is set to
// the wall-clock seconds until the simulated FPGA put the input on the
// programme.
double takeLatency(const Device& device, int input, const std::function<void()>& take, std::string* seen,
                   double* fpga) {
  const double last_before = lastVideoTime(device.streamRecording());
  if (last_before < 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  take();
  waitFor([&] { return device.programmeInput() == input; }, 5000);
  *fpga = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double first_after = -1;
  waitFor(
      [&] {
        const std::vector<CentreSample> now = centreColours(device.streamRecording());
        for (const CentreSample& s : now) {
          if (s.seconds > last_before && shows(s, input)) {
            first_after = s.seconds;
            return true;
          }
        }
        if (!now.empty())
          *seen = std::to_string(now.back().r) + " " + std::to_string(now.back().g) + " " +
                  std::to_string(now.back().b);
        return false;
      },
      20000);
  return first_after < 0 ? -1 : first_after - last_before;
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
    // the other input within a second of stream time.
    double udp_fpga = 0, panel_fpga = 0;
    const double udp_take = takeLatency(device, preset, [&] { device.ask(0x78, 0, 0, 0); }, &seen, &udp_fpga);
    EXPECT_GE(udp_take, 0) << "after the UDP take the stream shows " << seen;
    EXPECT_LT(udp_take, 1.0) << "the FPGA took " << udp_fpga << " s";
    const double panel_take =
        takeLatency(device, programme, [&] { device.panel("panel frame 0x78 0 0 0 0"); }, &seen, &panel_fpga);
    EXPECT_GE(panel_take, 0) << "after the panel take the stream shows " << seen;
    EXPECT_LT(panel_take, 1.0) << "the FPGA took " << panel_fpga << " s";
    RecordProperty("udp_take_seconds", std::to_string(udp_take));
    RecordProperty("panel_take_seconds", std::to_string(panel_take));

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
