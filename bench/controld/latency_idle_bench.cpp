// controld's command path over UDP: request-to-reply latency with five
// concurrent clients beside a bare UDP echo on loopback, and the idle cost of
// the main loop (CPU share over 10 s; instructions per idle pass under
// callgrind when valgrind is installed). Runs in its own network namespace.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "main_loop.h"
#include "netns.h"
#include "ratio_reporter.h"
#include "udp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 5;
constexpr int kRequestsPerClient = 200;
constexpr uint16_t kEchoPort = 7000;
const char kRequest[] = "<T0001a218000000bb>";  // T-bar report: answered by the dispatcher itself

std::atomic<bool> g_stop{false};

int boundSocket(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

// Five clients, each sending a request and waiting for its reply; every
// round trip's latency in microseconds.
std::vector<double> roundTrips(uint16_t port) {
  std::vector<double> all;
  std::mutex lock;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      int fd = boundSocket(0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      std::vector<double> mine;
      char buf[64];
      for (int i = 0; i < kRequestsPerClient; ++i) {
        const auto start = Clock::now();
        sendto(fd, kRequest, 19, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;  // lost: not counted
        recv(fd, buf, sizeof buf, 0);
        mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      close(fd);
      std::lock_guard<std::mutex> g(lock);
      all.insert(all.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : clients) t.join();
  std::sort(all.begin(), all.end());
  return all;
}

void report(benchmark::State& state, const std::vector<double>& sorted) {
  if (sorted.empty()) {
    state.SkipWithError("no replies");
    return;
  }
  state.counters["p50_us"] = sorted[sorted.size() / 2];
  state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
  state.counters["answered"] = double(sorted.size());
}

// The figure reported as the benchmark's time is the p50 latency.
void BM_ControldRequestReply5Clients(benchmark::State& state) {
  for (auto _ : state) {
    auto lat = roundTrips(kUdpCommandPort);
    report(state, lat);
    if (!lat.empty()) state.SetIterationTime(lat[lat.size() / 2] * 1e-6);
  }
}
BENCHMARK(BM_ControldRequestReply5Clients)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_BareUdpEcho5Clients(benchmark::State& state) {
  for (auto _ : state) {
    auto lat = roundTrips(kEchoPort);
    report(state, lat);
    if (!lat.empty()) state.SetIterationTime(lat[lat.size() / 2] * 1e-6);
  }
}
BENCHMARK(BM_BareUdpEcho5Clients)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// CPU share of one core over 10 s with the main loop idle (no traffic),
// the whole process (main loop and the UDP receive thread).
void BM_IdleCpuShareOver10s(benchmark::State& state) {
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const rusage& r) {
      return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["cpu_share_pct"] = 100.0 * (cpu(after) - cpu(before)) / wall;
  }
}
BENCHMARK(BM_IdleCpuShareOver10s)->Iterations(1)->Unit(benchmark::kMillisecond);

void echoServer() {
  int fd = boundSocket(kEchoPort);
  char buf[64];
  while (!g_stop) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n > 0) sendto(fd, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

// Instructions of idle main-loop passes, counted by callgrind on this very
// program run in its --idle-passes mode.
void instructionsPerIdlePass(const char* self) {
  if (system("command -v valgrind >/dev/null 2>&1") != 0) {
    printf("instructions per idle pass: valgrind not installed\n");
    return;
  }
  const int passes = 200;
  const std::string out = "/tmp/controld_idle.callgrind." + std::to_string(getpid());
  std::ostringstream cmd;
  cmd << "valgrind --tool=callgrind --toggle-collect='MainLoop_Pass()' --callgrind-out-file=" << out << " " << self
      << " --idle-passes=" << passes << " >/dev/null 2>&1";
  if (system(cmd.str().c_str()) != 0) {
    printf("instructions per idle pass: callgrind run failed\n");
    return;
  }
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
      const double total = std::atof(line.c_str() + line.find(':') + 1);
      printf("instructions per idle main-loop pass (callgrind): %.0f\n", total / passes);
      break;
    }
  }
  std::remove(out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--idle-passes=", 14) == 0) {
      InitRs232CommandVariable();
      for (int n = std::atoi(argv[i] + 14); n > 0; --n) MainLoop_Pass();
      return 0;
    }
  }
  if (!enter_private_netns()) return 1;
  InitRs232CommandVariable();
  Udp_Init();
  std::thread([] {
    for (;;) MainLoop_Pass();
  }).detach();
  std::thread(echoServer).detach();
  usleep(50000);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_ControldRequestReply5Clients/iterations:1/manual_time",
                           "BM_BareUdpEcho5Clients/iterations:1/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  instructionsPerIdlePass(argv[0]);
  fflush(stdout);
  _exit(0);  // the main loop runs forever
}
