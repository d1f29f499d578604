// Request-to-reply latency over UDP of the daemon's real main loop (its 5 ms
// pass included), in a private network namespace on the simulated FPGA, with
// each figure beside its reference from the same run:
// - a set-then-get (0x78 sub 10, transition time) beside the T-bar report
//   (0xA2 sub 24, answered by the dispatcher itself), p50 and p99;
// - a 4000-byte 0xF0 sub 0x10 block (text-window bitmap lines) beside a
//   20-byte one, from the datagram that ends the block to the reply.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "cmdframe.h"
#include "file.h"
#include "fpga_link.h"
#include "main_loop.h"
#include "netns.h"
#include "ratio_reporter.h"
#include "settings.h"
#include "udp.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string frame(uint8_t seq, uint8_t cmd, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  Command_TypeDef c{0, seq, cmd, sub, d0, d1, d2, 0};
  char text[] = "<T................>";
  Rs232CommandToStr(&c, text);
  return text;
}

class Client {
 public:
  Client() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(kUdpCommandPort);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Client() { close(fd_); }
  // Microseconds from the send to the reply frame; -1 when none came or the
  // request was refused.
  double roundTrip(const std::string& bytes) {
    char buf[4096];
    const auto start = Clock::now();
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return -1;
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 19 || std::string(buf + 8, 8) == "ffffffff") return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

 private:
  int fd_ = -1;
  sockaddr_in to_{};
};

constexpr int kRequestsEach = 1000;

// Latencies of each figure, sorted. A figure and its reference are sampled
// alternately in one loop, so that load on the machine falls on both alike.
std::map<std::string, std::vector<double>> g_latencies;

std::string setThenGet(int i) { return frame(uint8_t(i), 0x78, 10, uint8_t(100 + i % 100), 1, 0); }
std::string tbarReport(int i) { return frame(uint8_t(i), 0xA2, 24, 0, 0, 0); }

// Bitmap lines of text window 0 at (8, 8): width pixels, the lines after.
std::string lineBlock(int i, int total) {
  const int lines = total - 8;
  const int width = lines >= 128 ? 1024 : 96;
  const int bytesPerLine = width / 8;
  std::string data;
  const uint16_t fields[4] = {8, 8, uint16_t(width), uint16_t(lines / bytesPerLine)};
  for (uint16_t f : fields) data += char(f & 0xFF), data += char(f >> 8);
  for (int k = 0; k < lines; ++k) data += char((k * 7 + i) & 0xFF);
  uint8_t sum = 0;
  for (char c : data) sum = uint8_t(sum + uint8_t(c));
  data += char(sum);
  const int n = int(data.size());
  return frame(uint8_t(i), 0xF0, 0x10, 0, uint8_t(n), uint8_t(n >> 8)) + data;
}
std::string longBlock(int i) { return lineBlock(i, 4000); }
std::string shortBlock(int i) { return lineBlock(i, 20); }

void sampleAlternately(const char* a, std::string (*requestA)(int), const char* b, std::string (*requestB)(int)) {
  if (g_latencies.count(a)) return;
  Client client;
  std::vector<double>& la = g_latencies[a];
  std::vector<double>& lb = g_latencies[b];
  for (int i = 0; i < kRequestsEach; ++i) {
    const double x = client.roundTrip(requestA(i));
    const double y = client.roundTrip(requestB(i));
    if (x >= 0) la.push_back(x);
    if (y >= 0) lb.push_back(y);
  }
  std::sort(la.begin(), la.end());
  std::sort(lb.begin(), lb.end());
}

void report(benchmark::State& state, const char* name) {
  for (auto _ : state) {
    const std::vector<double>& lat = g_latencies[name];
    if (lat.size() != size_t(kRequestsEach)) {
      state.SkipWithError("a request went unanswered or was refused");
      return;
    }
    state.counters["p50_us"] = lat[lat.size() / 2];
    state.counters["p99_us"] = lat[lat.size() * 99 / 100];
    state.SetIterationTime(lat[lat.size() / 2] * 1e-6);
  }
}

void BM_SetThenGet0x78(benchmark::State& s) {
  sampleAlternately("BM_SetThenGet0x78", setThenGet, "BM_TBarReport0xA2", tbarReport);
  report(s, "BM_SetThenGet0x78");
}
void BM_TBarReport0xA2(benchmark::State& s) {
  sampleAlternately("BM_SetThenGet0x78", setThenGet, "BM_TBarReport0xA2", tbarReport);
  report(s, "BM_TBarReport0xA2");
}
void BM_Block4000(benchmark::State& s) {
  sampleAlternately("BM_Block4000", longBlock, "BM_Block20", shortBlock);
  report(s, "BM_Block4000");
}
void BM_Block20(benchmark::State& s) {
  sampleAlternately("BM_Block4000", longBlock, "BM_Block20", shortBlock);
  report(s, "BM_Block20");
}
BENCHMARK(BM_SetThenGet0x78)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TBarReport0xA2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Block4000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Block20)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void p99Ratio(const char* figure, const char* reference) {
  const auto& f = g_latencies[figure];
  const auto& r = g_latencies[reference];
  if (f.empty() || r.empty()) return;
  printf("p99 ratio %s / %s = %.2f\n", figure, reference, f[f.size() * 99 / 100] / r[r.size() * 99 / 100]);
}

char g_root[] = "/tmp/command_groups_bench.XXXXXX";

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) return 1;
  if (!mkdtemp(g_root)) return 1;
  setenv("DEVICE_ROOT", g_root, 1);
  setenv("DEVICE_SIM", "1", 1);
  SdData_MakeDir();
  FPGA_SpiOpen();
  Settings_Init();
  InitRs232CommandVariable();
  Udp_Init();
  std::thread([] {
    for (;;) MainLoop_Pass();
  }).detach();
  usleep(50000);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_SetThenGet0x78/iterations:1/manual_time", "BM_TBarReport0xA2/iterations:1/manual_time"},
                          {"BM_Block4000/iterations:1/manual_time", "BM_Block20/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  p99Ratio("BM_SetThenGet0x78", "BM_TBarReport0xA2");
  p99Ratio("BM_Block4000", "BM_Block20");
  fflush(stdout);
  std::error_code ignored;
  std::filesystem::remove_all(g_root, ignored);
  _exit(0);  // the main loop runs forever
}
