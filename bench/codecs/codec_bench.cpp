// The programme encoder and the hardware decoder (on the codec library
// stand-in) beside ffmpeg doing the same work, in one run. Each side's time
// is the CPU time it used (all its threads; ffmpeg's as a child process),
// so the ratio compares frames per CPU second.
//
// Encode: 600 moving 1080p NV12 frames at 4096 kbit/s, GOP 30, High profile,
// QP 4-48, no B-frames, no look-ahead. Decode: the resulting stream.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fourcc.h"
#include "ratio_reporter.h"
#include "rkmpp_decoder.h"
#include "rkmpp_encoder.h"

namespace {

// Measures CPU time for encoding and decoding the same 600 frames, once through the codec API in
// this process and once through an ffmpeg child process. The benchmarks share one Material, which
// holds the raw frames in memory and on disk. BM_Encode_Ours has to run first: it leaves its units
// in memory for BM_Decode_Ours and writes them to the stream file that BM_Decode_Ffmpeg reads. The
// reporter in main then pairs the medians of each side.
constexpr int kW = 1920, kH = 1080, kFps = 60, kKbps = 4096, kGop = 30;
// Just 60 frames are stored, about 187 MB, and played 10 times to give 600 frames, or 10 s at 60
// fps.
constexpr int kDistinct = 60, kLoops = 10, kFrames = kDistinct * kLoops;
constexpr size_t kFrameBytes = size_t(kW) * kH * 3 / 2;

// RUSAGE_SELF covers all threads of this process. RUSAGE_CHILDREN covers children that have ended
// and been waited for. Both are running totals, so callers take differences.
double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Owns a temporary directory with the raw frames and the encoded stream, and removes it on
// destruction. It is built on the first call to material(), outside the timed sections.
struct Material {
  std::string dir;
  std::vector<uint8_t> frames;  // kDistinct moving frames
  std::string raw_path, stream_path;
  std::vector<std::vector<uint8_t>> units;  // our encoder's stream
  Material() {
    char tmpl[] = "/tmp/codec_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    frames.resize(kFrameBytes * kDistinct);
    for (int n = 0; n < kDistinct; ++n) {
      uint8_t* p = frames.data() + kFrameBytes * size_t(n);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          // The frame number shifts the pattern, so successive frames differ. At x = 1, y = 0,
          // frame 0 has v = 7 and gives 64, while frame 1 has v = 12 and gives 120.
          const unsigned v = unsigned(x * 7 + y * 13 + n * 5);
          p[size_t(y) * kW + x] = uint8_t(((v ^ (v >> 3)) * 37u) >> 2);
        }
      // i / 2 gives both bytes of a chroma pair the same value, in the range 96 to 159.
      for (size_t i = size_t(kW) * kH; i < kFrameBytes; ++i) p[i] = uint8_t(96 + ((i / 2 + size_t(n)) % 64));
    }
    raw_path = dir + "/frames.nv12";
    stream_path = dir + "/stream.h264";
    FILE* f = fopen(raw_path.c_str(), "wb");
    fwrite(frames.data(), 1, frames.size(), f);
    fclose(f);
  }
  ~Material() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

Material& material() {
  static Material m;
  return m;
}

std::atomic<int> g_units{0};
std::vector<std::vector<uint8_t>>* g_keep = nullptr;
// Copies each unit, because g_keep must hold the bytes after the call returns. The counter is
// atomic so that the encode loop can poll it while callbacks arrive on another thread.
int count_unit(unsigned char* data, int length, int, int, int) {
  if (g_keep) g_keep->emplace_back(data, data + length);
  ++g_units;
  return 1;
}

void BM_Encode_Ours(benchmark::State& state) {
  Material& m = material();
  for (auto _ : state) {
    // Each repetition starts from an empty list; otherwise the stream file would hold several
    // encodes one after another.
    m.units.clear();
    g_keep = &m.units;
    g_units = 0;
    const double start = cpu_seconds(RUSAGE_SELF);
    const int index =
        rkmpp_encoder_api_init(kW, kH, kFps, FOURCC_NV12, RKMPP_CODING_AVC, kKbps, kGop, 0, 0, count_unit);
    if (index < 0) {
      state.SkipWithError("no encoder");
      return;
    }
    for (int n = 0; n < kFrames;) {
      unsigned char* slot = nullptr;
      if (rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, &slot, int(kFrameBytes), kW, kH, FOURCC_NV12) <
          0) {
        // A negative result means that no slot was available. The loop retries the same frame,
        // since n advances only after a completed push, so no frame is skipped.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      memcpy(slot, m.frames.data() + kFrameBytes * size_t(n % kDistinct), kFrameBytes);
      rkmpp_encoder_api_push_video_data_to_buf_fifo_end(index);
      ++n;
    }
    while (g_units < kFrames + 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait above lasts until kFrames + 1 = 601 units have come, so the measurement covers the
    // whole encode and not just the pushes. Shutdown is included as well.
    rkmpp_encoder_api_uninit(index);
    state.SetIterationTime(cpu_seconds(RUSAGE_SELF) - start);
    g_keep = nullptr;
  }
  FILE* f = fopen(m.stream_path.c_str(), "wb");
  for (const auto& u : m.units) fwrite(u.data(), 1, u.size(), f);
  fclose(f);
  state.counters["frames"] = kFrames;
}

void run_child(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const double start = cpu_seconds(RUSAGE_CHILDREN);
    // system() waits for the shell, which is what adds the child's CPU time to RUSAGE_CHILDREN
    // before the second reading.
    if (system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    state.SetIterationTime(cpu_seconds(RUSAGE_CHILDREN) - start);
  }
  state.counters["frames"] = kFrames;
}

void BM_Encode_Ffmpeg(benchmark::State& state) {
  const Material& m = material();
  const std::string k = std::to_string(kKbps) + "k";
  // -stream_loop counts the extra passes, so kLoops - 1 = 9 gives 10 passes and the same 600
  // frames. The null output discards the result.
  run_child(state, "ffmpeg -nostdin -v error -f rawvideo -pix_fmt nv12 -s 1920x1080 -r 60 -stream_loop " +
                       std::to_string(kLoops - 1) + " -i " + m.raw_path +
                       " -c:v libx264 -preset veryfast -tune zerolatency -profile:v high -level 40 -b:v " + k +
                       " -maxrate " + k + " -bufsize " + k +
                       " -qmin 4 -qmax 48 -qdiff 16 -g 30 -keyint_min 30 -bf 0"
                       " -x264-params repeat-headers=1:rc-lookahead=0:sync-lookahead=0:scenecut=0 -f null -");
}

int ignore_picture(char*, int, int, int, int) { return 0; }

void BM_Decode_Ours(benchmark::State& state) {
  Material& m = material();
  // The units exist only if BM_Encode_Ours ran earlier in this process, so a filter that selects
  // decoding alone ends here.
  if (m.units.empty()) {
    state.SkipWithError("run the encoder first");
    return;
  }
  // The buffer allows for 1088 rows, which is 1080 rounded up to a multiple of 16.
  std::vector<char> out(size_t(kW) * 1088 * 3 / 2);
  for (auto _ : state) {
    const double start = cpu_seconds(RUSAGE_SELF);
    const int index = rkmpp_decoder_api_init(kW, kH, 7);
    // Every call gets the same output buffer, so pictures are overwritten and not kept.
    for (auto& u : m.units) {
      int size = 0, fourcc = 0;
      rkmpp_decoder_api_process(index, reinterpret_cast<char*>(u.data()), unsigned(u.size()), out.data(), &size,
                                &fourcc, ignore_picture);
    }
    rkmpp_decoder_api_uninit(index);
    state.SetIterationTime(cpu_seconds(RUSAGE_SELF) - start);
  }
  state.counters["frames"] = kFrames;
}

void BM_Decode_Ffmpeg(benchmark::State& state) {
  run_child(state, "ffmpeg -nostdin -v error -i " + material().stream_path + " -f null -");
}

// Registration order is run order, so this one must stay ahead of the decode benchmarks.
BENCHMARK(BM_Encode_Ours)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_Ffmpeg)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Ours)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Ffmpeg)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // These strings must match the generated names exactly. Changing the iterations, repetitions or
  // manual timing of a registration changes its name here too.
  RatioReporter reporter({{"BM_Encode_Ours/iterations:1/repeats:3/manual_time_median",
                           "BM_Encode_Ffmpeg/iterations:1/repeats:3/manual_time_median"},
                          {"BM_Decode_Ours/iterations:1/repeats:3/manual_time_median",
                           "BM_Decode_Ffmpeg/iterations:1/repeats:3/manual_time_median"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
