// CPU cost of pushing the programme to a local RTMP server, beside
// `ffmpeg -c copy -f flv` pushing the same stream to the same server in the
// same run. The pusher's work is that of two threads: "rtmp_pusher", which
// hands each unit to the stream, and the stream's link thread, which sends
// it. Also counts heap allocations made on both per packet
// once it runs (the send path should make none).
//
// Environment: KV_RTMP_BENCH_SECONDS (default 60) sets the clip length.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "device_root.h"
#include "media_fixture.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "program_cpu.h"
#include "rtmp_packetiser.h"
#include "rtmp_pusher.h"

namespace {

std::atomic<pthread_t> g_pusher_thread{};  // the link thread that sends
std::atomic<pid_t> g_fanout_tid{0};        // "rtmp_pusher"
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_pusher_allocs{0};
std::atomic<uint64_t> g_video_sent{0};
std::atomic<uint64_t> g_packets{0};

void observe(const char*, uint8_t type, const uint8_t*, uint32_t, uint32_t, int) {
  g_pusher_thread.store(pthread_self());
  g_packets.fetch_add(1);
  if (type == 9) g_video_sent.fetch_add(1);
}

double threadCpu(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The thread of this process with that name, and its CPU time so far.
pid_t threadNamed(const char* name) {
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(e.path() / "comm"), comm);
    if (comm == name) return pid_t(std::stol(e.path().filename().string()));
  }
  return 0;
}

double taskCpu(pid_t tid) {
  uint64_t ns = 0;
  std::ifstream("/proc/self/task/" + std::to_string(tid) + "/schedstat") >> ns;
  return double(ns) / 1e9;
}

double cpuSeconds(const rusage& r) {
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// Counts allocations made on the pusher thread while counting is on.
extern "C" void* malloc(size_t size) {
  static auto real = reinterpret_cast<void* (*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
  if (g_counting.load(std::memory_order_relaxed) &&
      (pthread_equal(pthread_self(), g_pusher_thread.load()) || gettid() == g_fanout_tid.load()))
    g_pusher_allocs.fetch_add(1, std::memory_order_relaxed);
  return real(size);
}

int main() {
  if (!enter_private_netns()) return 1;
  signal(SIGPIPE, SIG_IGN);
  const int seconds = std::getenv("KV_RTMP_BENCH_SECONDS") ? std::atoi(std::getenv("KV_RTMP_BENCH_SECONDS")) : 60;
  printf("making %d s of 1920x1080p60 H.264 at 8 Mbit/s with AAC...\n", seconds);
  MediaFixture* media = MediaFixture::make(1920, 1080, 60, seconds, 8000);
  NginxRtmp server;
  if (!server.running()) return 1;

  // Ours: the pusher API and its thread, fed as fast as it sends.
  TempDeviceRoot root;
  root.writeFile("/usr/bin/rtmp.ini", server.url("ours") + "\n");
  rtmp_pusher_set_packet_observer(observe);
  rtmp_pusher_ctrl_init();
  rtmp_pusher_ctrl_enable(true);
  while (rtmp_pusher_stream_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  const auto wall_start = std::chrono::steady_clock::now();
  size_t a = 0;
  uint64_t units = 0;
  double producer = 0, pusher_start = 0;
  clockid_t pusher_clock{};
  g_fanout_tid = threadNamed("rtmp_pusher");
  const double fanout_start = taskCpu(g_fanout_tid);
  for (size_t v = 0; v < media->video_units.size(); ++v) {
    if (v == 60) g_counting = true;  // after the first second: buffers have grown
    if (v == 1) {
      // The thread is known once it has sent the first frame.
      pthread_getcpuclockid(g_pusher_thread.load(), &pusher_clock);
      pusher_start = threadCpu(pusher_clock);
    }
    const double push_start = threadCpu(CLOCK_THREAD_CPUTIME_ID);
    for (; a * 1024 * 60 < (v + 1) * 48000 && a < media->aac_frames.size(); ++a)
      rtmp_pusher_ctrl_push_aac_data_v2(media->aac_frames[a].data(), uint32_t(media->aac_frames[a].size()));
    const auto& unit = media->video_units[v];
    const uint64_t sent = g_video_sent.load();
    rtmp_pusher_ctrl_push_h26x_data_v2(unit.data(), uint32_t(unit.size()));
    producer += threadCpu(CLOCK_THREAD_CPUTIME_ID) - push_start;
    ++units;
    // Wait until the thread has sent it, so nothing is dropped for speed.
    for (int spin = 0; g_video_sent.load() == sent && spin < 20000; ++spin)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  g_counting = false;
  const double pusher = threadCpu(pusher_clock) - pusher_start;
  const double fanout = taskCpu(g_fanout_tid) - fanout_start;
  const uint64_t packets_counted = g_packets.load();
  getrusage(RUSAGE_SELF, &after);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  rtmp_pusher_ctrl_uninit();
  const double process = cpuSeconds(after) - cpuSeconds(before);
  const double ours = pusher + fanout + producer;

  // Reference: ffmpeg copying the same elementary streams to the same server.
  const auto ref_start = std::chrono::steady_clock::now();
  const double reference = program_cpu_seconds(
      Spawn({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "h264", "-framerate", "60", "-i",
             media->h264_path, "-i", media->aac_path, "-c", "copy", "-f", "flv", server.url("reference")}));
  const double ref_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - ref_start).count();

  printf("units pushed: %llu video, %zu audio; packets sent: %llu\n", (unsigned long long)units, a,
         (unsigned long long)packets_counted);
  printf(
      "link thread CPU %.3f s + pusher thread %.3f s + producers' push calls %.3f s = %.3f s  (wall %.3f s;\n"
      "whole process with the feeding loop's waits %.3f s)\n",
      pusher, fanout, producer, ours, wall, process);
  if (reference < 0) {
    printf("ffmpeg -c copy -f flv failed (wall %.3f s)\n", ref_wall);
  } else {
    printf("ffmpeg -c copy -f flv:  CPU %.3f s  wall %.3f s\n", reference, ref_wall);
  }
  printf("CPU ratio pusher/ffmpeg: %.2f\n", reference > 0 ? ours / reference : 0.0);
  printf("allocations on the pusher and link threads after warm-up: %llu (%.3f per packet)\n",
         (unsigned long long)g_pusher_allocs.load(),
         packets_counted ? double(g_pusher_allocs.load()) / double(packets_counted) : 0.0);
  return 0;
}
