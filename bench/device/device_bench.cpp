// CPU of the device as scripts/run starts it from this tree, per second of
// programme; only the device's own programs count (controld, and panelui
// with the engine), without the simulated hardware (the boards' program,
// the capture, display and webcam simulators' threads inside panelui),
// which is reported apart, as are the peers (nginx, Xvfb):
// - idle, nothing streamed, against its budget of 0.35 CPU s/s;
// - streaming 1080p60 at 8 Mbit/s and recording (ONAIR and RECORD on the
//   simulated panel), beside one ffmpeg that renders the same flat-colour
//   programme picture (without the simulated input's label and frame
//   counter), encodes it with libx264 at the device encoder's settings with
//   AAC sound at the device's rate, and pushes it to an nginx of its own
//   while writing an MP4 (-f tee).
// Each figure is CPU seconds per wall second, as the manual time; each
// window's CPU by thread is printed at the end. On air, the pictures nginx
// recorded of each stream are counted as well (the simulated capture drops
// what a busy device does not take in time), and the closing lines give the
// CPU per streamed picture of both. The simulated HDMI chips
// run inside controld on its monitor thread and count with it.
//
// Environment: KV_DEVICE_BENCH_SECONDS (default 60) sets each measurement.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "hdmi_frames.h"
#include "netns.h"
#include "program_cpu.h"
#include "ratio_reporter.h"
#include "stream_frames.h"

namespace {

constexpr double kIdleBudget = 0.35;  // CPU s/s the idle device may use
constexpr int kStreamKbps = 8192;
// Threads of the simulated hardware that run inside the device's programs.
const std::set<std::string> kSimulatorThreads = {"v4l2_sim", "kms_sim", "uvc_sim"};

int seconds() {
  const char* s = std::getenv("KV_DEVICE_BENCH_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : 60;
}

// User and system CPU seconds of one /proc stat file.
double statCpu(const std::string& path, std::string* name = nullptr) {
  std::ifstream stat(path);
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
  if (name) *name = line.substr(line.find('(') + 1, line.rfind(')') - line.find('(') - 1);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of each thread of a process, by "program/thread" name (threads
// of one name summed).
std::map<std::string, double> threadCpu(pid_t pid) {
  std::map<std::string, double> out;
  std::string program;
  statCpu("/proc/" + std::to_string(pid) + "/stat", &program);
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string name;
    const double cpu = statCpu(tasks + "/" + e->d_name + "/stat", &name);
    out[program + "/" + name] += cpu;
  }
  closedir(dir);
  return out;
}

// The device run shared by the figures that need it, started once.
struct RunningDevice {
  TempDeviceRoot root;
  std::unique_ptr<DeviceRun> run;
  pid_t controld = -1, panelui = -1, boards = -1, chips = -1, nginx = -1, xvfb = -1;
  bool up = false;

  RunningDevice() {
    // The stream's rate, as the stream page stores it.
    setenv("KV_RUN_PANEL_SETTINGS", ("streamKbps=" + std::to_string(kStreamKbps)).c_str(), 1);
    run = std::make_unique<DeviceRun>(RUN_SCRIPT, BUILD_TREE, root.root());
    up = run->waitForOutput("\nready\n", 240000);
    controld = pidOn("controld:");
    panelui = pidOn("panelui:");
    boards = pidOn("boards:");
    chips = pidOn("hdmichip:");  // when the chips are a program of their own
    nginx = pidOn("rtmp: nginx");
    xvfb = pidAfter("(Xvfb: pid ");
    up = up && controld > 0 && panelui > 0;
  }
  pid_t pidAfter(const std::string& label) const {
    const std::string out = run->output();
    const size_t at = out.find(label);
    return at == std::string::npos ? -1 : pid_t(std::atol(out.c_str() + at + label.size()));
  }
  // The first "pid N" on the first line starting with `prefix`.
  pid_t pidOn(const std::string& prefix) const {
    std::istringstream out(run->output());
    for (std::string line; std::getline(out, line);) {
      if (line.rfind(prefix, 0) != 0) continue;
      const size_t at = line.find("pid ");
      return at == std::string::npos ? -1 : pid_t(std::atol(line.c_str() + at + 4));
    }
    return -1;
  }
  void pressKey(int key) const {
    for (int state : {1, 2})
      std::ofstream(root.root() + "/dev/boards.ctl") << "panel key " << key << " " << state << " 0\n";
  }
};

RunningDevice& device() {
  static RunningDevice d;
  return d;
}

// Every thread of every program the run started, "program/thread".
std::map<std::string, double> everyThread() {
  std::map<std::string, double> all;
  for (pid_t pid :
       {device().controld, device().panelui, device().boards, device().chips, device().nginx, device().xvfb}) {
    if (pid <= 0) continue;
    for (const auto& [name, cpu] : threadCpu(pid)) all[name] += cpu;
  }
  return all;
}

bool isSimulator(const std::string& thread) {
  const std::string program = thread.substr(0, thread.find('/')), name = thread.substr(thread.find('/') + 1);
  return program == "board_sim" || program == "hdmichip_sim" || kSimulatorThreads.count(name) > 0;
}
bool isDevice(const std::string& thread) {
  const std::string program = thread.substr(0, thread.find('/'));
  return (program == "controld" || program == "panelui") && !isSimulator(thread);
}

// Per-thread CPU s/s of each measured window, printed after the figures.
std::vector<std::pair<std::string, std::map<std::string, double>>> g_windows;

// What nginx records of a stream name ("programme" is the device's).
std::string recordedStream(const std::string& name) { return device().root.root() + "/rtmp/rec/" + name + ".flv"; }

// CPU seconds per streamed picture on air, of the device and of the
// reference: the simulated capture drops pictures the device does not take
// in time, so on a loaded machine fewer than 60 a second may be encoded.
double g_device_cpu_per_frame = 0, g_reference_cpu_per_frame = 0;

// CPU per second of the device over one window, as manual time, with the
// parts as counters: controld, panelui (without the simulators' threads),
// the simulated hardware and the peers.
// On air, the pictures streamed in the window are counted too.
void measure(benchmark::State& state, const std::string& window, bool onAir = false) {
  for (auto _ : state) {
    const long frames_before = onAir ? videoFrameCount(recordedStream("programme")) : 0;
    const std::map<std::string, double> before = everyThread();
    std::this_thread::sleep_for(std::chrono::seconds(seconds()));
    const std::map<std::string, double> after = everyThread();
    const double fps = onAir ? double(videoFrameCount(recordedStream("programme")) - frames_before) / seconds() : 0;
    std::map<std::string, double> rate;
    for (const auto& [name, cpu] : after) {
      const auto b = before.find(name);
      rate[name] = (cpu - (b == before.end() ? 0 : b->second)) / seconds();
    }
    double dev = 0, controld = 0, panelui = 0, sims = 0, peers = 0;
    for (const auto& [name, r] : rate) {
      if (isDevice(name)) {
        dev += r;
        (name.rfind("controld/", 0) == 0 ? controld : panelui) += r;
      } else if (isSimulator(name)) {
        sims += r;
      } else {
        peers += r;
      }
    }
    state.SetIterationTime(dev);
    state.counters["controld"] = controld;
    state.counters["panelui"] = panelui;
    state.counters["simulators"] = sims;
    state.counters["peers"] = peers;
    if (onAir) {
      state.counters["stream_fps"] = fps;
      if (fps > 0) g_device_cpu_per_frame = dev / fps;
    }
    g_windows.emplace_back(window, rate);
  }
}

void BM_DeviceIdle(benchmark::State& state) {
  if (!device().up) return state.SkipWithError("the device did not start");
  measure(state, "idle");
}

void BM_DeviceStreamingAndRecording(benchmark::State& state) {
  if (!device().up) return state.SkipWithError("the device did not start");
  device().pressKey(28);                                 // ONAIR
  device().pressKey(29);                                 // RECORD
  std::this_thread::sleep_for(std::chrono::seconds(5));  // encoder and connection settled
  measure(state, "on air", true);
}

// A take over UDP while streaming: frames (at 60 per second) from the take
// request to the first streamed frame of the new input, beside the frames the
// simulated FPGA's take itself lasts. The manual time is the stream's.
void BM_TakeToStreamedFrame(benchmark::State& state) {
  if (!device().up) return state.SkipWithError("the device did not start");
  Device d(device().root.root());
  const std::string request = d.takeRequest();
  for (auto _ : state) {
    const int from = d.programmeInput(), to = d.presetInput();
    const TakeTimes t = takeTimes(d, from, to, [&] { sendAndAwaitReply(request); });
    if (t.change < 0 || t.fpga < 0) return state.SkipWithError("the take did not reach the stream");
    state.SetIterationTime(t.change);
    state.counters["stream_frames"] = t.change * 60;
    state.counters["fpga_frames"] = t.fpga * 60;
  }
}

// One ffmpeg doing the same work, pushing to the device's own nginx under
// another stream name and writing its MP4 beside the device's recordings:
// libx264 as the device's encoder stand-in sets it up (constant 8 Mbit/s
// over a one-second buffer, QP 4-48 in steps of at most 16, High profile
// level 4.0, a key frame every 30 frames, no B-frames, no look-ahead, no
// scene cuts, parameter sets with every key frame), AAC-LC at 96 kbit/s.
void BM_FfmpegTeeReference(benchmark::State& state) {
  if (!device().up) return state.SkipWithError("the device did not start");
  const std::string root = device().root.root();
  const std::string n = std::to_string(seconds() + 5);
  // The programme picture the device encodes: its input's flat colour.
  const Rgb c = sim_input_colour(std::max(0, Device(root).programmeInput()));
  char colour[64];
  snprintf(colour, sizeof colour, "color=c=0x%02x%02x%02x:size=1920x1080:rate=60", c.r, c.g, c.b);
  const std::string out = "[f=flv]rtmp\\://127.0.0.1\\:1935/live/reference|[f=mp4]" + root + "/reference.mp4";
  const std::string rate = std::to_string(kStreamKbps) + "k";
  Spawn reference({"ffmpeg",
                   "-nostdin",
                   "-y",
                   "-re",
                   "-f",
                   "lavfi",
                   "-i",
                   colour,
                   "-f",
                   "lavfi",
                   "-i",
                   "sine=frequency=1000:sample_rate=48000",
                   "-t",
                   n,
                   "-map",
                   "0:v",
                   "-map",
                   "1:a",
                   "-c:v",
                   "libx264",
                   "-preset",
                   "veryfast",
                   "-tune",
                   "zerolatency",
                   "-profile:v",
                   "high",
                   "-level",
                   "4.0",
                   "-b:v",
                   rate,
                   "-maxrate",
                   rate,
                   "-bufsize",
                   rate,
                   "-qmin",
                   "4",
                   "-qmax",
                   "48",
                   "-qdiff",
                   "16",
                   "-bf",
                   "0",
                   "-g",
                   "30",
                   "-x264-params",
                   "rc-lookahead=0:sync-lookahead=0:scenecut=0:repeat-headers=1",
                   "-pix_fmt",
                   "yuv420p",
                   "-c:a",
                   "aac",
                   "-ac",
                   "2",
                   "-b:a",
                   "96k",
                   "-f",
                   "tee",
                   out});
  reference.outputTo("/dev/null");
  for (auto _ : state) {
    const double cpu = program_cpu_seconds(reference);
    if (cpu < 0) return state.SkipWithError("ffmpeg failed");
    state.SetIterationTime(cpu / (seconds() + 5));
    const long frames = videoFrameCount(recordedStream("reference"));
    state.counters["stream_fps"] = double(frames) / (seconds() + 5);
    if (frames > 0) g_reference_cpu_per_frame = cpu / double(frames);
  }
}

// Idle first, then streaming, in this order: the device keeps streaming
// once ONAIR has been pressed.
// Each window's threads, busiest first, marked as the device's, the
// simulators' or the peers'; the idle window's device sum against its budget.
void printWindows() {
  for (const auto& [window, rate] : g_windows) {
    std::vector<std::pair<double, std::string>> rows;
    double dev = 0;
    for (const auto& [name, r] : rate) {
      rows.emplace_back(r, name);
      if (isDevice(name)) dev += r;
    }
    std::sort(rows.rbegin(), rows.rend());
    printf("threads while %s (CPU s/s):\n", window.c_str());
    for (const auto& [r, name] : rows)
      if (r >= 0.0005)
        printf("  %-34s %6.3f  %s\n", name.c_str(), r,
               isDevice(name)      ? "device"
               : isSimulator(name) ? "simulator"
                                   : "peer");
    if (window == "idle")
      printf("idle device %.3f CPU s/s, budget %.2f: ratio %.2f\n", dev, kIdleBudget, dev / kIdleBudget);
  }
  if (g_device_cpu_per_frame > 0 && g_reference_cpu_per_frame > 0)
    printf("on air per streamed picture: device %.2f ms, reference %.2f ms: ratio %.2f\n", g_device_cpu_per_frame * 1e3,
           g_reference_cpu_per_frame * 1e3, g_device_cpu_per_frame / g_reference_cpu_per_frame);
}

BENCHMARK(BM_DeviceIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceStreamingAndRecording)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeToStreamedFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegTeeReference)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) return 1;
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_DeviceStreamingAndRecording/iterations:1/manual_time", "BM_FfmpegTeeReference/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printWindows();
  return 0;
}
