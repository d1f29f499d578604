// Delayed replay's CPU per minute replayed (decode, fit into the output ring
// and show on the simulated card), beside `ffmpeg -benchmark` decoding the
// same units to NV12 on one thread, as the device's decoder does, at once
// and paced at the stream's rate (-re) as a replay takes its units; they run
// in turn, round after round (KV_BENCH_ROUNDS, 3 by default), and the median
// ratio is the figure.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "command.h"
#include "delayed_playback.h"
#include "device_root.h"
#include "hdmitx_display.h"
#include "media_fixture.h"
#include "output_ring.h"
#include "percentile.h"
#include "thread_cpu.h"

namespace {

constexpr int kFps = 60, kSeconds = 10;

// paced: read at the stream's rate (-re), as a replay takes its units.
double ffmpegDecodeCpu(const std::string& h264, bool paced) {
  const std::string out = command_output(std::string("ffmpeg -nostdin -hide_banner -benchmark -threads 1 ") +
                                         (paced ? "-re " : "") + "-i '" + h264 + "' -pix_fmt nv12 -f null - 2>&1");
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("utime=([0-9.]+)s stime=([0-9.]+)s"))) {
    fprintf(stderr, "%s\n", out.c_str());
    return 0;
  }
  return std::stod(m[1]) + std::stod(m[2]);
}

struct Round {
  double reference = 0, paced_reference = 0, process = 0, replay = 0, feeding = 0;
};

// One replay of the whole clip with a delay of 1 s: every unit pushed at the
// programme rate, then one delay more so the last ones are replayed too.
void replayOnce(const MediaFixture& clip, Round* round) {
  delayed_playback_enabled(true);
  const double before = processCpu();
  const ThreadsCpu threads_before = threadsCpu();
  auto due = std::chrono::steady_clock::now();
  for (const auto& unit : clip.video_units) {
    delayed_playback_push_video_queue(unit.data(), int(unit.size()));
    due += std::chrono::microseconds(1000000 / kFps);
    std::this_thread::sleep_until(due);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  round->process = processCpu() - before;
  const ThreadsCpu threads_after = threadsCpu();
  round->replay = threadCpuBetween(threads_before, threads_after, "delay_replay");
  // The programme's side (this thread handing the units in) is the encoder's
  // fan-out on the device, not delayed replay's.
  round->feeding = threadCpuBetween(threads_before, threads_after, "delayed_replay_");
  printf("  replay %.2f s CPU: %s\n", round->process, threadsText(threads_before, threads_after, 1).c_str());
  delayed_playback_enabled(false);
}

}  // namespace

int main() {
  setenv("DEVICE_SIM", "1", 1);
  const char* env = std::getenv("KV_BENCH_ROUNDS");
  const int rounds = env ? std::max(1, std::atoi(env)) : 3;
  // The programme as delayed replay asks the encoder for it: 4 Mbit/s, a key
  // unit every 10.
  std::unique_ptr<MediaFixture> clip(MediaFixture::make(1920, 1080, kFps, kSeconds, 4096, "keyint=10"));

  TempDeviceRoot root;
  root.writeFile("/dev/dri/card0", "");
  if (!startWarmOutput()) return 1;
  delayed_playback_init();
  delay_playback_set_seconds(1);

  // The reference and the replay in turn, round after round.
  std::vector<double> process, replay, rest, paced;
  for (int r = 0; r < rounds; ++r) {
    Round round;
    round.reference = ffmpegDecodeCpu(clip->h264_path, false);
    replayOnce(*clip, &round);
    round.paced_reference = ffmpegDecodeCpu(clip->h264_path, true);
    printf("round %d: ffmpeg %.2f s CPU, paced at the stream's rate %.2f s\n", r + 1, round.reference,
           round.paced_reference);
    if (round.reference <= 0 || round.paced_reference <= 0) return 1;
    process.push_back(round.process / round.reference);
    rest.push_back((round.process - round.feeding) / round.reference);
    replay.push_back(round.replay / round.reference);
    paced.push_back((round.process - round.feeding) / round.paced_reference);
  }
  delayed_playback_uninit();
  kovavesk_hdmitx_display_uninit();

  printf("machine load (1 min average): %.1f\n", loadAverage());
  printf(
      "delayed replay of 1080p60 at 4 Mbit/s beside ffmpeg -threads 1 decoding the same units to NV12, "
      "median of %d rounds:\n",
      rounds);
  printf("ratio delayed replay (process) / ffmpeg decode = %.2f\n", percentile(process, 0.5));
  printf("ratio delayed replay without the units' feeding / ffmpeg decode = %.2f\n", percentile(rest, 0.5));
  printf("ratio delayed replay's output thread / ffmpeg decode = %.2f\n", percentile(replay, 0.5));
  printf("ratio delayed replay without the units' feeding / ffmpeg decode paced at the stream's rate = %.2f\n",
         percentile(paced, 0.5));
  return 0;
}
