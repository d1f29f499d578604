// Two figures of controld's audio, each beside its reference in one run:
//  - a knob frame from the simulated front panel on its pseudo-terminal, read
//    by the main loop on its own thread, to the transfer that writes the
//    channel's gain register in the simulated FPGA; beside it the bare pty round trip of a frame to a
//    simulated board and its answer. p50 is the benchmark's time; p50 and p99
//    are counters, and the knob's p99 minus the bare p99 is printed (a main
//    loop pass sleeps 5 ms, so the knob may wait up to one pass);
//  - the time Bt_PowerOn keeps the main loop busy with a simulated module
//    that answers at once (I2S already set, name already equal), beside the
//    bare waits it must make: the 10 ms answer wait of the I2S query, 50 ms,
//    the 10 ms answer wait of the name query.
// Runs in its own network namespace and device root.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_mixer.h"
#include "bluetooth.h"
#include "board_link.h"
#include "board_sim.h"
#include "bt_sim.h"
#include "channels.h"
#include "device_root.h"
#include "file.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "main_loop.h"
#include "netns.h"
#include "ratio_reporter.h"
#include "settings.h"
#include "systick.h"
#include "timer.h"
#include "uart.h"
#include "udp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSamples = 300;
constexpr uint16_t kGainChannel0 = 1 << 8 | 38;  // page 1, the gain register

double usSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The simulated FPGA, noting the moment a transfer changes channel 0's gain,
// on the daemon's thread, so that the measuring thread's own wake-up is not
// counted.
class TimedFpga : public FpgaSim {
 public:
  int ioctl(unsigned long request, void* arg) override {
    const int r = FpgaSim::ioctl(request, arg);
    const uint32_t gain = reg(kGainChannel0);
    std::lock_guard<std::mutex> hold(mu_);
    if (gain != gain_) {
      gain_ = gain;
      at_ = Clock::now();
      changed_.notify_all();
    }
    return r;
  }
  // When the gain became `gain`, waiting up to 1 s; nullopt without it.
  std::optional<Clock::time_point> waitGain(uint32_t gain) {
    std::unique_lock<std::mutex> hold(mu_);
    if (!changed_.wait_for(hold, std::chrono::seconds(1), [&] { return gain_ == gain; })) return std::nullopt;
    return at_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  uint32_t gain_ = 0;
  Clock::time_point at_;
};

struct Device {
  TempDeviceRoot root;
  TimedFpga fpga;
  SimBoard panel{"panel", root.prepare("/dev/ttyS8")};
  SimBoard bare{"bare", root.prepare("/dev/ttyS1")};
  SimBtModule bt{root.prepare("/dev/ttyS5")};
};
Device* g_device = nullptr;

void report(benchmark::State& state, std::vector<double> us) {
  if (us.size() < kSamples) {
    state.SkipWithError("samples missing");
    return;
  }
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.SetIterationTime(us[us.size() / 2] * 1e-6);
}

// The main loop on its own thread while a benchmark needs it.
class MainLoopThread {
 public:
  MainLoopThread()
      : thread_([this] {
          while (run_) {
            const auto start = Clock::now();
            MainLoop_Pass();
            passes_.push_back(usSince(start));
          }
        }) {}
  // Stops the loop; the pass times (sleep included), sorted.
  std::vector<double> stop() {
    run_ = false;
    thread_.join();
    std::sort(passes_.begin(), passes_.end());
    return passes_;
  }

 private:
  std::atomic<bool> run_{true};
  std::vector<double> passes_;
  std::thread thread_;
};

double g_knobP99 = 0, g_bareP99 = 0, g_passP99 = 0;

void BM_KnobFrameToGainRegister(benchmark::State& state) {
  TimedFpga& fpga = g_device->fpga;
  MainLoopThread loop;
  for (auto _ : state) {
    std::vector<double> us;
    for (int i = 0; i < kSamples; ++i) {
      // Full scale and half scale in turn: volume 99 (factor 253), 50 (128).
      const uint16_t adc = i % 2 ? 512 : 1023;
      const uint32_t factor = i % 2 ? 128 : 253;
      const auto start = Clock::now();
      g_device->panel.sendKnob(1, adc);
      if (const auto at = fpga.waitGain(factor))
        us.push_back(std::chrono::duration<double, std::micro>(*at - start).count());
      usleep(useconds_t(500 + i * 397 % 5000));  // frames land anywhere in a pass
    }
    report(state, us);
    if (!us.empty()) g_knobP99 = state.counters["p99_us"];
  }
  const std::vector<double> passes = loop.stop();
  if (!passes.empty()) {
    state.counters["pass_p50_us"] = passes[passes.size() / 2];
    state.counters["pass_p99_us"] = g_passP99 = passes[passes.size() * 99 / 100];
  }
}
BENCHMARK(BM_KnobFrameToGainRegister)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// Reads until n bytes came or 1 s passed.
bool readN(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return false;
    const ssize_t r = read(fd, buf + got, n - got);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

void BM_BarePtyRoundTrip(benchmark::State& state) {
  const int fd = serial_open("/dev/ttyS1");
  serial_set(fd, 115200, 8, 'N', 1);
  for (auto _ : state) {
    std::vector<double> us;
    char buf[19];
    for (int i = 0; i < kSamples; ++i) {
      // The version request, as text: "<T" address, sequence, command,
      // sub-command, three data bytes, sum ">".
      const uint8_t b[7] = {0, uint8_t(i), 0x68, 1, 0, 0, 0};
      char req[20] = "<T";
      uint8_t sum = 0;
      for (int k = 0; k < 7; ++k) {
        sum = uint8_t(sum + b[k]);
        snprintf(req + 2 + 2 * k, 3, "%02x", b[k]);
      }
      snprintf(req + 16, 4, "%02x>", sum);
      const auto start = Clock::now();
      if (write(fd, req, 19) != 19 || !readN(fd, buf, sizeof buf)) continue;
      us.push_back(usSince(start));
      usleep(useconds_t(500 + i * 397 % 5000));
    }
    report(state, us);
    if (!us.empty()) g_bareP99 = state.counters["p99_us"];
  }
  close(fd);
}
BENCHMARK(BM_BarePtyRoundTrip)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// stdout goes to /dev/null while the daemon's own lines would flood it.
class Quiet {
 public:
  Quiet() : saved_(dup(1)) {
    fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Quiet() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

void BM_BtPowerOn(benchmark::State& state) {
  SimBtModule& bt = g_device->bt;
  bt.setI2s(kBtI2sConfig);
  bt.setName(GetUserSetting()->btName);
  GetUserSetting()->btPowerOn = 1;
  Quiet quiet;
  for (auto _ : state) {
    Bt_PowerOn();
    Timer_Stop(Bt_PollState);
  }
  // Only the queries and the switch-on went out: nothing was set again.
  const std::vector<std::string> lines = bt.lines();
  for (const std::string& line : lines)
    if (line != "AT+I2SCFG" && line != "AT+NAME" && line != "AT+BTEN=1") state.SkipWithError(line.c_str());
}
BENCHMARK(BM_BtPowerOn)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_BtPowerOnWaits(benchmark::State& state) {
  for (auto _ : state) {
    systick_delayMs(kBtAnswerWaitMs);
    systick_delayMs(kBtStepMs);
    systick_delayMs(kBtAnswerWaitMs);
  }
}
BENCHMARK(BM_BtPowerOnWaits)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) return 1;
  g_device = new Device;
  File_SetDurable(false);
  {
    Quiet quiet;
    FPGA_UsePort(&g_device->fpga);
    FPGA_Init();
    InitRs232CommandVariable();
    BoardLink_Init();
    UARTInit(0);
    UARTInit(2);
    Udp_Init();
    Settings_Init();
    Audio_SetOn(0, 1);
    Audio_SetVolume(0, 10);
  }
  g_device->bt.clearLog();
  g_device->panel.sendFrame(0x68, 1, 0, 0, 0);  // the board is there: its link is up

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_KnobFrameToGainRegister/iterations:1/manual_time", "BM_BarePtyRoundTrip/iterations:1/manual_time"},
       {"BM_BtPowerOn/iterations:40", "BM_BtPowerOnWaits/iterations:40"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_knobP99 > 0 && g_bareP99 > 0)
    printf("knob p99 - bare pty p99 = %.0f us (one main-loop pass: 5000 us asked, %.0f us p99 measured)\n",
           g_knobP99 - g_bareP99, g_passP99);
  fflush(stdout);
  _exit(0);
}
