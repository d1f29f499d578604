// CPU of the device (controld and panelui with the engine, summed) per
// second of programme, with every program scripts/run starts as a counter:
// - streaming and recording (ONAIR and RECORD on the simulated panel),
//   beside one ffmpeg that renders the same flat-colour programme picture
//   (without the simulated input's label and frame counter),
//   encodes it with libx264 at the device encoder's settings with AAC sound,
//   and pushes it to an nginx of its own while writing an MP4 (-f tee);
// - idle (nothing streamed), beside controld alone in the same run.
// Each figure is CPU seconds per wall second, as the manual time.
//
// Environment: KV_DEVICE_BENCH_SECONDS (default 20) sets each measurement.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "hdmi_frames.h"
#include "netns.h"
#include "ratio_reporter.h"

namespace {

int seconds() {
  const char* s = std::getenv("KV_DEVICE_BENCH_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : 20;
}

// User and system CPU seconds a process has used, all threads.
double processCpu(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double cpuOf(const std::vector<pid_t>& pids) {
  double sum = 0;
  for (pid_t p : pids) sum += processCpu(p);
  return sum;
}

// The device run shared by the figures that need it, started once.
struct RunningDevice {
  TempDeviceRoot root;
  std::unique_ptr<DeviceRun> run;
  std::vector<pid_t> programs;
  pid_t controld = -1;
  bool up = false;

  pid_t panelui = -1;

  RunningDevice() {
    run = std::make_unique<DeviceRun>(RUN_SCRIPT, BUILD_TREE, root.root());
    up = run->waitForOutput("\nready\n", 240000);
    programs = run->programs();
    controld = pidAfter("controld: pid ");
    panelui = pidAfter("panelui: pid ");
    up = up && controld > 0 && panelui > 0;
  }
  pid_t pidAfter(const std::string& label) const {
    const std::string out = run->output();
    const size_t at = out.find(label);
    return at == std::string::npos ? -1 : pid_t(std::atol(out.c_str() + at + label.size()));
  }
  // The device's own processes; the simulated hardware, nginx and Xvfb
  // stand in for what is outside it.
  std::vector<pid_t> deviceProcesses() const { return {controld, panelui}; }
  void pressKey(int key) const {
    for (int state : {1, 2})
      std::ofstream(root.root() + "/dev/boards.ctl") << "panel key " << key << " " << state << " 0\n";
  }
};

RunningDevice& device() {
  static RunningDevice d;
  return d;
}

// CPU per second of `pids` over the measurement, as manual time; the
// counter "everything" adds every program scripts/run started.
void measure(benchmark::State& state, const std::vector<pid_t>& pids) {
  for (auto _ : state) {
    const double before = cpuOf(pids), all_before = cpuOf(device().programs);
    std::this_thread::sleep_for(std::chrono::seconds(seconds()));
    state.SetIterationTime((cpuOf(pids) - before) / seconds());
    state.counters["everything"] = (cpuOf(device().programs) - all_before) / seconds();
  }
}

void BM_DeviceIdle(benchmark::State& state) {
  if (!device().up) return state.SkipWithError("the device did not start");
  measure(state, device().deviceProcesses());
}

void BM_ControldAloneIdle(benchmark::State& state) {
  if (device().controld <= 0) return state.SkipWithError("no controld pid");
  measure(state, {device().controld});
}

void BM_DeviceStreamingAndRecording(benchmark::State& state) {
  if (!device().up) return state.SkipWithError("the device did not start");
  device().pressKey(28);                                 // ONAIR
  device().pressKey(29);                                 // RECORD
  std::this_thread::sleep_for(std::chrono::seconds(5));  // encoder and connection settled
  measure(state, device().deviceProcesses());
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
// another stream name and writing its MP4 beside the device's recordings.
void BM_FfmpegTeeReference(benchmark::State& state) {
  if (!device().up) return state.SkipWithError("the device did not start");
  const std::string root = device().root.root();
  const std::string n = std::to_string(seconds() + 5);
  // The programme picture the device encodes: its input's flat colour.
  const Rgb c = sim_input_colour(std::max(0, Device(root).programmeInput()));
  char colour[64];
  snprintf(colour, sizeof colour, "color=c=0x%02x%02x%02x:size=1920x1080:rate=60", c.r, c.g, c.b);
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      const std::string out = "[f=flv]rtmp\\://127.0.0.1\\:1935/live/reference|[f=mp4]" + root + "/reference.mp4";
      execlp("ffmpeg", "ffmpeg", "-y", "-re", "-f", "lavfi", "-i", colour, "-f", "lavfi", "-i",
             "sine=frequency=1000:sample_rate=48000", "-t", n.c_str(), "-map", "0:v", "-map", "1:a", "-c:v", "libx264",
             "-preset", "veryfast", "-tune", "zerolatency", "-profile:v", "high", "-b:v", "4096k", "-maxrate", "4096k",
             "-bufsize", "4096k", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-b:a", "128k", "-f",
             "tee", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    rusage usage{};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("ffmpeg failed");
    state.SetIterationTime(cpu / (seconds() + 5));
  }
}

// Idle first, then streaming, in this order: the device keeps streaming
// once ONAIR has been pressed.
BENCHMARK(BM_DeviceIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControldAloneIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceStreamingAndRecording)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeToStreamedFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegTeeReference)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) return 1;
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_DeviceStreamingAndRecording/iterations:1/manual_time", "BM_FfmpegTeeReference/iterations:1/manual_time"},
       {"BM_DeviceIdle/iterations:1/manual_time", "BM_ControldAloneIdle/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
