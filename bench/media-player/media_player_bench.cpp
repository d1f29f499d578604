// The CPU to play 30 s of 1080p60 H.264 + AAC through the media file player
// on the simulated HDMI output and its sound card, beside
// `ffmpeg -threads 1` decoding the same file to NV12 and 48 kHz S16 into null
// outputs in the same run. Then a file whose video stops for 7 s while its
// sound goes on: the process's and the video output thread's CPU per second
// while that thread has nothing to decode, against the same while playing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "alsa_sim.h"
#include "device_root.h"
#include "hdmitx_audio.h"
#include "hdmitx_display.h"
#include "kms_sim.h"
#include "media_file_ctrl.h"
#include "output_ring.h"
#include "program_cpu.h"
#include "thread_cpu.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSeconds = 30;

// Runs a program to its end: its CPU seconds (user + system), -1 when it failed.
double spawnCpu(const std::vector<std::string>& args) { return program_cpu_seconds(Spawn(args)); }

bool makeClip(const std::string& path, int seconds, const std::string& video_filter) {
  std::vector<std::string> args = {"ffmpeg",       "-nostdin",
                                   "-hide_banner", "-loglevel",
                                   "error",        "-y",
                                   "-f",           "lavfi",
                                   "-i",           "testsrc2=size=1920x1080:rate=60",
                                   "-f",           "lavfi",
                                   "-i",           "sine=frequency=440:sample_rate=48000",
                                   "-t",           std::to_string(seconds)};
  if (!video_filter.empty()) args.insert(args.end(), {"-vf", video_filter, "-fps_mode", "passthrough"});
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac",
                           "-b:a", "128k", path});
  return spawnCpu(args) >= 0;
}

// paced: read at the file's rate (-re), as a player takes it.
double ffmpegDecodeCpu(const std::string& path, bool paced) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1"};
  if (paced) args.push_back("-re");
  args.insert(args.end(),
              {"-i",   path,  "-map", "0:v",       "-c:v", "rawvideo", "-pix_fmt", "nv12", "-f", "null", "-",
               "-map", "0:a", "-c:a", "pcm_s16le", "-ar",  "48000",    "-ac",      "2",    "-f", "null", "-"});
  return spawnCpu(args);
}

// Pictures the simulated card put on screen.
size_t picturesShown() {
  size_t n = 0;
  for (const KmsEvent& e : KmsSim_Board().events()) n += e.kind == KmsEvent::SetPlane;
  return n;
}

// Plays the file until its record ends (the position falls back to 0 after
// having moved) or the limit passes; false when it did not start or end.
// *threads: each thread's CPU just before the stop; *pictures: the pictures
// the display took.
bool playToEnd(std::string path, int limit_s, ThreadsCpu* threads, unsigned* pictures) {
  const size_t shown_before = picturesShown();
  if (kovavesk_meida_file_ctrl_play_start(&path[0]) != 1) return false;
  const auto end = Clock::now() + std::chrono::seconds(limit_s);
  bool moved = false;
  while (Clock::now() < end) {
    const int pos = kovavesk_media_file_ctrl_get_play_pos();
    if (pos > 0) moved = true;
    if (moved && pos == 0) break;
    std::this_thread::sleep_for(milliseconds(20));
  }
  // The demuxer's thread is still there; the display shows what it holds.
  const bool ended = moved && Clock::now() < end;
  *threads = threadsCpu();
  std::this_thread::sleep_for(milliseconds(1000));
  *pictures = unsigned(picturesShown() - shown_before);
  kovavesk_media_file_ctrl_play_stop();
  return ended;
}

struct Rates {
  double process = 0, video_thread = 0;
  std::string threads;
};

// Process and thread CPU per second over the next `ms`.
Rates cpuPerSecond(int ms) {
  const auto t0 = Clock::now();
  const double p0 = processCpu();
  const auto threads0 = threadsCpu();
  std::this_thread::sleep_for(milliseconds(ms));
  const auto threads1 = threadsCpu();
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const auto v0 = threads0.find("media_video"), v1 = threads1.find("media_video");
  const double video = v0 == threads0.end() || v1 == threads1.end() ? -1 : (v1->second - v0->second) / wall;
  return {(processCpu() - p0) / wall, video, threadsText(threads0, threads1, wall)};
}

}  // namespace

int main() {
  setenv("DEVICE_SIM", "1", 1);
  TempDeviceRoot root;
  const std::string clip = root.root() + "/play.mp4", gap_clip = root.root() + "/gap.mp4";
  if (!makeClip(clip, kSeconds, "") || !makeClip(gap_clip, 12, "select='not(between(t,3,10))'")) {
    fprintf(stderr, "ffmpeg could not make the clips\n");
    return 1;
  }

  root.writeFile("/dev/dri/card0", "");
  SimCardConfig hdmi;
  hdmi.number = 2;
  hdmi.id = "rockchiphdmi";
  hdmi.formats = "S16_LE";
  hdmi.rates = "48000";
  hdmi.record = false;
  AlsaSim sound(root.root(), {hdmi});
  if (!startWarmOutput() || kovavesk_hdmitx_audio_out_init() != 1) {
    fprintf(stderr, "the simulated display or sound card did not come up\n");
    return 1;
  }
  kovavesk_media_file_ctrl_init();
  std::this_thread::sleep_for(milliseconds(500));
  // The outputs and the player's threads with nothing to play.
  const Rates idle = cpuPerSecond(3000);

  const double before = processCpu();
  const auto threads_before = threadsCpu();
  ThreadsCpu threads_after;
  unsigned shown = 0;
  const auto t0 = Clock::now();
  const bool played = playToEnd(clip, kSeconds + 15, &threads_after, &shown);
  const double ours = processCpu() - before;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  // Before and after the play would be fairer still, but the clip's first
  // decode would then warm the page cache for the player alone: after it.
  const double reference = ffmpegDecodeCpu(clip, false);
  const double paced_reference = ffmpegDecodeCpu(clip, true);

  // The video stops at 3 s and comes back at 10 s; the demuxer runs a second
  // ahead, so from about 3 s to 8 s of play the video output thread waits.
  Rates playing, starved;
  std::string gap = gap_clip;
  const bool gap_started = kovavesk_meida_file_ctrl_play_start(&gap[0]) == 1;
  if (gap_started) {
    std::this_thread::sleep_for(milliseconds(500));
    playing = cpuPerSecond(1500);
    std::this_thread::sleep_for(milliseconds(1500));
    starved = cpuPerSecond(4000);
    kovavesk_media_file_ctrl_play_stop();
  }

  kovavesk_media_file_ctrl_uninit();
  kovavesk_hdmitx_audio_out_uninit();
  kovavesk_hdmitx_display_uninit();

  printf("idle outputs and player threads: %.3f s CPU per second (%s)\n", idle.process, idle.threads.c_str());
  printf("machine load (1 min average): %.1f\n", loadAverage());
  printf("media player, 30 s of 1080p60 H.264 + AAC: %.2f s CPU over %.1f s (%u of %d pictures shown)%s\n", ours, wall,
         shown, kSeconds * 60, played ? "" : " [did not play to its end]");
  printf("  by thread, s CPU: %s\n", threadsText(threads_before, threads_after, 1).c_str());
  printf(
      "ffmpeg -threads 1 decoding it to NV12 and 48 kHz S16 into null outputs: %.2f s CPU; read at the file's "
      "rate (-re): %.2f s\n",
      reference, paced_reference);
  if (played && reference > 0) {
    printf("ratio media player / ffmpeg decode (CPU) = %.2f\n", ours / reference);
    if (paced_reference > 0)
      printf("ratio media player / ffmpeg decode at the file's rate (CPU) = %.2f\n", ours / paced_reference);
    // The player's own threads (demuxer, video and audio output), without
    // the display's and the sound card's, which run whether it plays or not.
    double player = 0;
    for (const auto& [name, cpu] : threads_after) {
      const auto b = threads_before.find(name);
      if (name == "media_decode" || name == "media_video" || name == "media_audio")
        player += cpu - (b == threads_before.end() ? 0 : b->second);
    }
    printf("ratio media player's threads / ffmpeg decode (CPU) = %.2f (%.2f s)\n", player / reference, player);
  }
  if (gap_started) {
    printf("playing: process %.3f s CPU per second, video output thread %.3f\n", playing.process, playing.video_thread);
    printf("video starved: process %.3f s CPU per second, video output thread %.4f (%s)\n", starved.process,
           starved.video_thread, starved.threads.c_str());
  }
  return played && reference > 0 && gap_started ? 0 : 1;
}
