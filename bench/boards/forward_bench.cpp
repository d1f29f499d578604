// Round trip of a request forwarded to the front-panel board: a UDP client
// sends it to port 1000, the main loop's dispatcher forwards it over the board
// link to the simulated board on a pseudo-terminal and answers with the
// board's reply. Beside it, in the same run, the bare pty round trip: the same
// frame written straight to a simulated board and its answer read back.
// p50 is the benchmark's time; p50 and p99 are counters. Runs in its own
// network namespace and device root.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board_link.h"
#include "board_sim.h"
#include "channels.h"
#include "device_root.h"
#include "main_loop.h"
#include "netns.h"
#include "ratio_reporter.h"
#include "uart.h"
#include "udp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRoundTrips = 300;

std::string frame(char kind, uint8_t address, uint8_t seq) {
  const uint8_t b[7] = {address, seq, 0x68, 1, 0, 0, 0};
  uint8_t sum = 0;
  char text[20];
  text[0] = '<';
  text[1] = kind;
  for (int i = 0; i < 7; ++i) {
    sum = uint8_t(sum + b[i]);
    snprintf(text + 2 + 2 * i, 3, "%02x", b[i]);
  }
  snprintf(text + 16, 3, "%02x", sum);
  text[18] = '>';
  return std::string(text, 19);
}

void report(benchmark::State& state, std::vector<double> us) {
  if (us.empty()) {
    state.SkipWithError("no answers");
    return;
  }
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["answered"] = double(us.size());
  state.SetIterationTime(us[us.size() / 2] * 1e-6);
}

// Reads until n bytes came or 1 s passed.
bool readN(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return false;
    ssize_t r = read(fd, buf + got, n - got);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

void BM_ForwardedRequestUdpToPanelBoard(benchmark::State& state) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kUdpCommandPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (auto _ : state) {
    std::vector<double> us;
    char buf[64];
    for (int i = 0; i < kRoundTrips; ++i) {
      const std::string req = frame('T', 1, uint8_t(i));
      const auto start = Clock::now();
      sendto(fd, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 4000) <= 0) continue;
      recv(fd, buf, sizeof buf, 0);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, us);
  }
  close(fd);
}
BENCHMARK(BM_ForwardedRequestUdpToPanelBoard)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_BarePtyRoundTrip(benchmark::State& state) {
  int fd = serial_open("/dev/ttyS1");
  serial_set(fd, 115200, 8, 'N', 1);
  for (auto _ : state) {
    std::vector<double> us;
    char buf[19];
    for (int i = 0; i < kRoundTrips; ++i) {
      const std::string req = frame('T', 0, uint8_t(i));
      const auto start = Clock::now();
      if (write(fd, req.data(), req.size()) != ssize_t(req.size())) continue;
      if (!readN(fd, buf, sizeof buf)) continue;
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, us);
  }
  close(fd);
}
BENCHMARK(BM_BarePtyRoundTrip)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) return 1;
  TempDeviceRoot root;
  SimBoard panel("panel", root.prepare("/dev/ttyS8"));
  SimBoard audio("audio", root.prepare("/dev/ttyS3"));
  SimBoard bare("bare", root.prepare("/dev/ttyS1"));
  InitRs232CommandVariable();
  BoardLink_Init();
  UARTInit(0);
  UARTInit(1);
  Udp_Init();
  std::thread([] {
    for (;;) MainLoop_Pass();
  }).detach();
  panel.sendFrame(0x68, 1, 0, 0, 0);  // the board is there: its link is up
  usleep(100000);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_ForwardedRequestUdpToPanelBoard/iterations:1/manual_time",
                           "BM_BarePtyRoundTrip/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fflush(stdout);
  _exit(0);  // the main loop runs forever
}
