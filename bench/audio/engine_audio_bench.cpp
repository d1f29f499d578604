// audioresample_resample on one block of 1024 frames (44.1 kHz mono to 48 kHz
// stereo) beside swr_convert on the same block, interleaved in one loop; and
// the CPU to play a 60 s MP3 to a null callback on the virtual clock beside
// `ffmpeg -i f.mp3 -ar 48000 -ac 2 -f s16le -y /dev/null` in the same run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio_file_player.h"
#include "audio_fixtures.h"
#include "audio_resample.h"
#include "program_cpu.h"
#include "systick_clock.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

std::map<std::string, std::string> g_ratios;  // the last run of each benchmark

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

double cpuSeconds(const rusage& r) {
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void BM_ResampleBesideSwrConvert(benchmark::State& state) {
  std::vector<int16_t> block(1024);
  for (int n = 0; n < 1024; ++n) block[size_t(n)] = int16_t(16000 * sin(2 * M_PI * 1000.0 * n / 44100));
  _AudioResample_T* ours = nullptr;
  audioresample_init(&ours, 1, 44100, 2, 2, 48000, 2);
  SwrContext* swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO, stereo = AV_CHANNEL_LAYOUT_STEREO;
  swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 48000, &mono, AV_SAMPLE_FMT_S16, 44100, 0, nullptr);
  swr_init(swr);
  std::vector<uint8_t> out(8192);
  using clock = std::chrono::steady_clock;
  std::vector<double> ours_t, swr_t;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(block.data());
  auto runSwr = [&] {
    uint8_t* o = out.data();
    benchmark::DoNotOptimize(swr_convert(swr, &o, 2048, &in, 1024));
  };
  auto runOurs = [&] {
    int bytes = int(out.size());
    benchmark::DoNotOptimize(audioresample_resample(ours, in, 2048, out.data(), &bytes));
  };
  bool swr_first = true;
  for (auto _ : state) {
    // Alternate the order so neither side always finds the caches warm.
    const auto t0 = clock::now();
    swr_first ? runSwr() : runOurs();
    const auto t1 = clock::now();
    swr_first ? runOurs() : runSwr();
    const auto t2 = clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    const double b = std::chrono::duration<double>(t2 - t1).count();
    swr_t.push_back(swr_first ? a : b);
    ours_t.push_back(swr_first ? b : a);
    state.SetIterationTime(swr_first ? b : a);
    swr_first = !swr_first;
  }
  const double ours_us = median(ours_t) * 1e6, swr_us = median(swr_t) * 1e6;
  state.counters["ours_us"] = ours_us;
  state.counters["swr_us"] = swr_us;
  state.counters["ratio"] = ours_us / swr_us;
  char line[160];
  snprintf(line, sizeof line,
           "ratio audioresample_resample / swr_convert, 1024 frames (medians) = %.3f (%.2f us / %.2f us)",
           ours_us / swr_us, ours_us, swr_us);
  g_ratios["resample"] = line;
  audioresample_uninit(&ours);
  swr_free(&swr);
}

std::atomic<uint64_t> g_bytes{0};
int nullCallback(unsigned char*, int n) {
  g_bytes += uint64_t(n);
  return 1;
}

// -1 when ffmpeg failed.
double ffmpegCpu(const std::string& mp3) {
  return program_cpu_seconds(Spawn({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", mp3, "-ar",
                                    "48000", "-ac", "2", "-f", "s16le", "-y", "/dev/null"}));
}

void BM_PlayMp3BesideFfmpeg(benchmark::State& state) {
  const std::string mp3 = audio_fixture("long.mp3");
  double ours = 0, reference = 0;
  for (auto _ : state) {
    {
      VirtualClock clock;  // pacing sleeps cost nothing: only the work counts
      audio_file_ctrl_init(nullCallback);
      g_bytes = 0;
      rusage before, after;
      getrusage(RUSAGE_SELF, &before);
      std::string path = mp3;
      audio_file_ctrl_play_start(&path[0]);
      while (audio_file_ctrl_is_playing()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      audio_file_ctrl_play_stop();
      getrusage(RUSAGE_SELF, &after);
      ours = cpuSeconds(after) - cpuSeconds(before);
    }
    reference = ffmpegCpu(mp3);
    if (reference < 0) return state.SkipWithError("ffmpeg failed");
    state.SetIterationTime(ours);
  }
  state.counters["ours_cpu_s"] = ours;
  state.counters["ffmpeg_cpu_s"] = reference;
  state.counters["ratio"] = ours / reference;
  state.counters["pcm_MB"] = double(g_bytes.load()) / 1e6;
  char line[160];
  snprintf(line, sizeof line, "ratio play 60 s MP3 / ffmpeg decode of it (CPU) = %.3f (%.3f s / %.3f s)",
           ours / reference, ours, reference);
  g_ratios["play"] = line;
  // ffmpeg's figure holds its start-up (probing, filter graph, libraries):
  // the least of three runs on the 60 s file less the least of three on a
  // 4 s file leaves about its decode of 56 s.
  double least60 = 1e9, least4 = 1e9;
  for (int i = 0; i < 3; ++i) {
    least60 = std::min(least60, ffmpegCpu(mp3));
    least4 = std::min(least4, ffmpegCpu(audio_fixture("chirp.mp3")));
  }
  snprintf(line, sizeof line,
           "ffmpeg without its start-up: about %.3f s for 56 s (least of 3: %.3f s on 60 s, %.3f s on 4 s); "
           "ours %.3f s for 60 s",
           least60 - least4, least60, least4, ours);
  g_ratios["play start-up"] = line;
}

}  // namespace

BENCHMARK(BM_ResampleBesideSwrConvert)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_PlayMp3BesideFfmpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [name, line] : g_ratios) printf("%s\n", line.c_str());
  benchmark::Shutdown();
}
