// CPU to write the programme to a file on tmpfs: the FLV and MP4 writers fed
// 1080p60 H.264 at 8 Mbit/s with its AAC frames, each beside `ffmpeg -c copy`
// writing the same streams into the same container in the same run. Also
// counts the heap allocations the writers make per unit once they run (they
// should make none).
//
// Environment: KV_RECORD_BENCH_SECONDS (default 60) sets the clip length.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "media_fixture.h"
#include "program_cpu.h"
#include "ratio_reporter.h"
#include "record_flv.h"
#include "record_mp4.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocs{0};
thread_local bool t_writer = false;

const MediaFixture& media() {
  static const MediaFixture* made = [] {
    const char* env = std::getenv("KV_RECORD_BENCH_SECONDS");
    const int seconds = env ? std::atoi(env) : 60;
    printf("making %d s of 1920x1080p60 H.264 at 8 Mbit/s with AAC...\n", seconds);
    return MediaFixture::make(1920, 1080, 60, seconds, 8000);
  }();
  return *made;
}

double threadCpu() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Feeds every picture and AAC frame in time order; counts allocations after
// the first second, when buffers have reached their size.
template <typename Video, typename Audio>
uint64_t feed(Video video, Audio audio) {
  const MediaFixture& m = media();
  size_t a = 0;
  uint64_t units = 0;
  t_writer = true;
  for (size_t v = 0; v < m.video_units.size(); ++v) {
    if (v == size_t(m.fps)) g_counting = true;
    const uint64_t stamp = v * 1000 / uint64_t(m.fps);
    for (; a < m.aac_frames.size() && a * 1024 * 1000 / 48000 <= stamp; ++a, ++units) audio(a, a * 1024 * 1000 / 48000);
    video(v, stamp);
    ++units;
  }
  g_counting = false;
  t_writer = false;
  return units;
}

void reportAllocations(benchmark::State& state, uint64_t allocs, uint64_t units) {
  state.counters["allocs_per_unit"] = units ? double(allocs) / double(units) : 0;
}

void BM_FlvWriter(benchmark::State& state) {
  const MediaFixture& m = media();
  const std::string path = "/dev/shm/kv-bench.flv";
  for (auto _ : state) {
    g_allocs = 0;
    const double start = threadCpu();
    RecordFlvWriter* w = record_flv_start(path.c_str(), m.fps, m.width, m.height, 1, 48000, 2, 16);
    const uint64_t units = feed(
        [&](size_t v, uint64_t stamp) {
          record_flv_packet_video(w, m.video_units[v].data(), int(m.video_units[v].size()), uint32_t(stamp));
        },
        [&](size_t a, uint64_t stamp) {
          record_flv_packet_audio(w, m.aac_frames[a].data(), int(m.aac_frames[a].size()), uint32_t(stamp));
        });
    record_flv_trailer(w);
    state.SetIterationTime(threadCpu() - start);
    reportAllocations(state, g_allocs, units);
  }
  unlink(path.c_str());
}

void BM_Mp4Writer(benchmark::State& state) {
  const MediaFixture& m = media();
  const std::string path = "/dev/shm/kv-bench.mp4";
  for (auto _ : state) {
    g_allocs = 0;
    const double start = threadCpu();
    RecordMp4Writer* w = record_mp4_mp4v2_init(path.c_str(), m.fps, m.width, m.height, 48000, 2, 0);
    const uint64_t base = record_mp4_get_timestamp();
    const uint64_t units = feed(
        [&](size_t v, uint64_t stamp) {
          record_mp4_mp4v2_packet_video(w, m.video_units[v].data(), int(m.video_units[v].size()), base + stamp);
        },
        [&](size_t a, uint64_t stamp) {
          record_mp4_mp4v2_packet_audio(w, m.aac_frames[a].data(), int(m.aac_frames[a].size()), base + stamp);
        });
    record_mp4_mp4v2_wirte_trailer(w);
    state.SetIterationTime(threadCpu() - start);
    reportAllocations(state, g_allocs, units);
  }
  unlink(path.c_str());
}

// ffmpeg copying the same elementary streams into the container: its CPU.
void ffmpegCopy(benchmark::State& state, const char* format) {
  const MediaFixture& m = media();
  const std::string out = std::string("/dev/shm/kv-bench-ref.") + format;
  for (auto _ : state) {
    const double cpu = program_cpu_seconds(
        Spawn({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "h264", "-framerate", "60", "-i",
               m.h264_path, "-i", m.aac_path, "-c", "copy", "-f", format, out}));
    if (cpu < 0) return state.SkipWithError("ffmpeg failed");
    state.SetIterationTime(cpu);
  }
  unlink(out.c_str());
}

void BM_FfmpegFlv(benchmark::State& state) { ffmpegCopy(state, "flv"); }
void BM_FfmpegMp4(benchmark::State& state) { ffmpegCopy(state, "mp4"); }

}  // namespace

// Counts allocations made by the writer's thread while counting is on.
extern "C" void* malloc(size_t size) {
  static auto real = reinterpret_cast<void* (*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
  if (t_writer && g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  return real(size);
}

BENCHMARK(BM_FlvWriter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegFlv)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4Writer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegMp4)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  media();
  RatioReporter reporter({{"BM_FlvWriter/iterations:3/manual_time", "BM_FfmpegFlv/iterations:3/manual_time"},
                          {"BM_Mp4Writer/iterations:3/manual_time", "BM_FfmpegMp4/iterations:3/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
