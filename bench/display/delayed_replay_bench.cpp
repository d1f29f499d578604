// Delayed replay's CPU per minute replayed (decode, fit into the output ring
// and show on the simulated card), beside `ffmpeg -benchmark` decoding the
// same units to NV12 on one thread, as the device's decoder does; the
// reference runs before and after the replay and the two are averaged.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>

#include "command.h"
#include "delayed_playback.h"
#include "device_root.h"
#include "hdmitx_display.h"
#include "media_fixture.h"
#include "output_ring.h"
#include "thread_cpu.h"

namespace {

constexpr int kFps = 60, kSeconds = 10;

double ffmpegDecodeCpu(const std::string& h264) {
  const std::string out = command_output("ffmpeg -nostdin -hide_banner -benchmark -threads 1 -i '" + h264 +
                                         "' -pix_fmt nv12 -f null - 2>&1");
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("utime=([0-9.]+)s stime=([0-9.]+)s"))) {
    fprintf(stderr, "%s\n", out.c_str());
    return 0;
  }
  return std::stod(m[1]) + std::stod(m[2]);
}

}  // namespace

int main() {
  setenv("DEVICE_SIM", "1", 1);
  // The programme as delayed replay asks the encoder for it: 4 Mbit/s, a key
  // unit every 10.
  std::unique_ptr<MediaFixture> clip(MediaFixture::make(1920, 1080, kFps, kSeconds, 4096, "keyint=10"));
  const double reference_a = ffmpegDecodeCpu(clip->h264_path);

  TempDeviceRoot root;
  root.writeFile("/dev/dri/card0", "");
  kovavesk_hdmitx_display_init();
  for (int i = 0; i < 500 && !kovavesk_hdmitx_display_is_connected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!kovavesk_hdmitx_display_is_connected()) {
    fprintf(stderr, "the simulated display did not connect\n");
    return 1;
  }
  warmOutputRing();
  delayed_playback_init();
  delay_playback_set_seconds(1);
  delayed_playback_enabled(true);

  // Every unit pushed at the programme rate, then one delay more so the last
  // ones are replayed too.
  const double before = processCpu();
  const ThreadsCpu threads_before = threadsCpu();
  auto due = std::chrono::steady_clock::now();
  for (const auto& unit : clip->video_units) {
    delayed_playback_push_video_queue(unit.data(), int(unit.size()));
    due += std::chrono::microseconds(1000000 / kFps);
    std::this_thread::sleep_until(due);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const double used = processCpu() - before;
  const ThreadsCpu threads_after = threadsCpu();
  delayed_playback_enabled(false);
  delayed_playback_uninit();
  kovavesk_hdmitx_display_uninit();
  const double reference_b = ffmpegDecodeCpu(clip->h264_path);
  const double reference = (reference_a + reference_b) / 2;

  const double scale = 60.0 / kSeconds;
  const double replay = threadCpuBetween(threads_before, threads_after, "delay_replay");
  // The programme's side (this thread handing the units in) is the
  // encoder's fan-out on the device, not delayed replay's.
  const double feeding = threadCpuBetween(threads_before, threads_after, "delayed_replay_");
  printf("machine load (1 min average): %.1f\n", loadAverage());
  printf("delayed replay, 1080p60 at 4 Mbit/s: %.2f s CPU per minute replayed (process); by thread, s per minute: %s\n",
         used * scale, threadsText(threads_before, threads_after, 1 / scale).c_str());
  printf("ffmpeg -threads 1 decoding the same units to NV12: %.2f s CPU per minute (runs %.2f s, %.2f s)\n",
         reference * scale, reference_a, reference_b);
  if (reference > 0) {
    printf("ratio delayed replay (process) / ffmpeg decode = %.2f\n", used / reference);
    printf("ratio delayed replay without the units' feeding / ffmpeg decode = %.2f\n", (used - feeding) / reference);
    printf("ratio delayed replay's output thread / ffmpeg decode = %.2f\n", replay / reference);
  }
  return 0;
}
