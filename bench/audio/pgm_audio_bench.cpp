// Programme audio: encoding 60 s of 48 kHz stereo through aacenc_Process
// beside ffmpeg's own AAC encode of the same PCM, and the USB speaker's play
// thread on the paced simulated card beside a plain snd_pcm_writei loop on
// the same kind of card (CPU per block; the card must never run dry).
#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "aac_encoder.h"
#include "alsa_sim.h"
#include "audio_timing.h"
#include "device_root.h"
#include "program_cpu.h"
#include "usb_speaker.h"

namespace {

// One block is 1024 stereo frames of 16-bit samples: 1024 x 2 x 2 = 4096 bytes. The literal 1024s
// below are the same block counted in frames, so they must change together with this.
constexpr int kBlock = 4096;
// 60 s holds 2812.5 blocks; the integer division drops the half.
constexpr int kBlocks60s = 60 * 48000 / 1024;  // 2812 blocks
// Closing lines by benchmark. A later run of the same benchmark overwrites its line, so one line
// each is left for main to print.
std::map<std::string, std::string> g_ratios;

// Counts the calling thread only, so a figure has to be taken on the thread that does the work.
double threadCpu() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds a command took, -1 when it could not run.
double commandCpu(std::vector<std::string> args) { return program_cpu_seconds(Spawn(std::move(args))); }

// 60 s of programme-like sound: two tones and some noise, made by ffmpeg.
std::string programmePcm(const std::string& dir) {
  const std::string path = dir + "/same.pcm";
  commandCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
              "aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1250*t)+0.05*(random(0)-0.5)|"
              "0.3*sin(2*PI*660*t)+0.2*sin(2*PI*3000*t)+0.05*(random(1)-0.5):s=48000:d=60",
              "-f", "s16le", "-y", path});
  return path;
}

void BM_AacEncodeBesideFfmpeg(benchmark::State& state) {
  TempDeviceRoot root;
  const std::string pcm_path = programmePcm(root.root());
  std::ifstream in(pcm_path, std::ios::binary);
  // The whole PCM is read into memory before the clock starts, so our figure holds no file
  // reading, while ffmpeg's includes its start-up and its own reading.
  const std::string pcm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double ours = 0, reference = 0;
  int frames = 0;
  for (auto _ : state) {
    _AACEnc_T* encoder = aacenc_init(48000, 2, AACENC_INPUT_16BIT);
    std::vector<uint8_t> out(size_t(aacenc_getAACMaxDataBytes(encoder)));
    frames = 0;
    const double t0 = threadCpu();
    // Only whole blocks are encoded: 11,520,000 bytes give 2812 blocks and the last 2048 bytes are
    // left out. `frames` counts the calls that returned more than 0.
    for (size_t at = 0; at + kBlock <= pcm.size(); at += kBlock)
      frames += aacenc_Process(encoder, reinterpret_cast<const uint8_t*>(pcm.data() + at), kBlock, out.data()) > 0;
    ours = threadCpu() - t0;
    aacenc_uninit(encoder);
    // Raw PCM has no header, so the format, rate and channels must be given before -i.
    reference = commandCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f",     "s16le",    "-ar",
                            "48000",  "-ac",          "2",         "-i",    pcm_path, "-c:a",     "aac",
                            "-b:a",   "96k",          "-f",        "adts",  "-y",     "/dev/null"});
    state.SetIterationTime(ours);
  }
  state.counters["ours_cpu_s"] = ours;
  state.counters["ffmpeg_cpu_s"] = reference;
  state.counters["ratio"] = ours / reference;
  char line[200];
  snprintf(line, sizeof line,
           "ratio aacenc_Process 60 s / ffmpeg -c:a aac -b:a 96k (CPU) = %.3f (%.3f s / %.3f s, %d frames)",
           ours / reference, ours, reference, frames);
  g_ratios["aac"] = line;
}

// The named thread's CPU time in seconds (from its scheduler statistics).
double namedThreadCpu(const std::string& name) {
  // Each thread of the process has a directory here, with its name in comm. The result is -1 while
  // no thread has that name, which callers use to wait for its start; if several share it, the
  // last one listed counts.
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  double cpu = -1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(task + "/comm");
    std::string line;
    std::getline(comm, line);
    if (line != name) continue;
    std::ifstream sched(task + "/schedstat");
    unsigned long long ns = 0;
    // The first field of schedstat is the time spent on the CPU, in nanoseconds.
    if (sched >> ns) cpu = double(ns) / 1e9;
  }
  closedir(dir);
  return cpu;
}

int xruns(const AlsaSim& sim, int card) {
  int n = 0;
  for (const auto& line : sim.log(card)) n += line.find("xrun") != std::string::npos;
  return n;
}

// One 4096-byte block every 21.333 ms, as the programme capture delivers.
template <typename Put>
void feedPaced(int blocks, Put put) {
  std::vector<unsigned char> block(kBlock);
  // i counts samples and i / 2 frames, so left and right get the same 1 kHz value.
  for (int i = 0; i < kBlock / 2; ++i) {
    const int16_t s = int16_t(12000 * sin(2 * M_PI * 1000.0 * (i / 2) / 48000.0));
    memcpy(&block[size_t(2 * i)], &s, 2);
  }
  auto next = std::chrono::steady_clock::now();
  for (int k = 0; k < blocks; ++k) {
    put(block.data());
    // The deadline advances from the previous deadline, not from the present time, so a late
    // wake-up does not add up over the run. The step is 21333 us; the product 1,024,000,000 still
    // fits an int, but would not from 2148 frames up.
    next += std::chrono::microseconds(1024 * 1000000 / 48000);
    std::this_thread::sleep_until(next);
  }
}

void BM_SpeakerPlayThreadBesideWritei(benchmark::State& state) {
  const int blocks = int(state.range(0));
  TempDeviceRoot root;
  SimCardConfig speaker = alsa_sim_usb_card(2, "Speaker", "Acme Speaker", {SimUsbAltset{}}, {});
  speaker.record = false;
  SimCardConfig plain = alsa_sim_usb_card(3, "Plain", "Acme Speaker", {SimUsbAltset{}}, {});
  plain.record = false;
  AlsaSim sim(root.root(), {speaker});
  double ours = 0, reference = 0;
  int our_xruns = 0, ref_xruns = 0;
  for (auto _ : state) {
    // Ours: the detect thread opens the card, the play thread writes a block
    // a pass, the programme's puts fill its FIFO.
    audio_timing().speaker_detect_pass_ms = 50;
    kovavesk_usb_audio_playback_init_all();
    while (namedThreadCpu("usb_spk_play") < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above ensures the thread exists, so this is a real reading and not -1. Subtracting
    // it leaves the thread's start-up out of the figure.
    const double before = namedThreadCpu("usb_spk_play");
    // Xruns logged before the feed starts are not charged to the run.
    const int xruns_before = xruns(sim, 2);
    feedPaced(blocks, [](unsigned char* b) { kovavesk_usb_audio_playback_put_pcm_data(b, kBlock); });
    // Must be read before the uninit below: a thread that has ended has no entry under
    // /proc/self/task, and the reading would be -1.
    ours = namedThreadCpu("usb_spk_play") - before;
    our_xruns = xruns(sim, 2) - xruns_before;
    kovavesk_usb_audio_playback_uninit_all();
    sim.unplug(2);

    // The reference: a blocking snd_pcm_writei of each block on the same kind of card.
    sim.plug(plain);
    snd_pcm_t* pcm = nullptr;
    // The latency asked for is 85000 us, about four blocks of 21.333 ms. If the open or the setup
    // fails, the reference stays 0.
    if (snd_pcm_open(&pcm, "hw:3,0", SND_PCM_STREAM_PLAYBACK, 0) == 0 &&
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 1, 85000) == 0) {
      std::atomic<double> cpu{0};
      // The loop has a thread of its own, which reads its own CPU clock at both ends. There is no
      // sleep in it: the blocking write waits for room in the card's buffer and so sets the pace.
      // After a failed write, such as an underrun, snd_pcm_prepare makes the stream usable again
      // and the loop goes on with the next block.
      std::thread writer([&] {
        std::vector<unsigned char> block(kBlock, 0);
        const double t0 = threadCpu();
        for (int k = 0; k < blocks; ++k)
          if (snd_pcm_writei(pcm, block.data(), 1024) < 0) snd_pcm_prepare(pcm);
        cpu = threadCpu() - t0;
      });
      // The join comes before the load, so the figure is complete when it is read.
      writer.join();
      reference = cpu.load();
      ref_xruns = xruns(sim, 3);
      snd_pcm_close(pcm);
    }
    sim.unplug(3);
    // Puts the cards back as they were at the start, so that a further iteration would find the
    // speaker plugged in.
    sim.plug(speaker);
    state.SetIterationTime(ours);
  }
  state.counters["ours_cpu_us_per_block"] = ours / blocks * 1e6;
  state.counters["writei_cpu_us_per_block"] = reference / blocks * 1e6;
  state.counters["ratio"] = ours / reference;
  state.counters["xruns"] = our_xruns;
  char line[240];
  snprintf(line, sizeof line,
           "ratio speaker play thread / plain snd_pcm_writei loop (CPU per block, %d blocks) = %.3f "
           "(%.1f us / %.1f us); card ran dry: ours %d, reference %d",
           blocks, ours / reference, ours / blocks * 1e6, reference / blocks * 1e6, our_xruns, ref_xruns);
  g_ratios["speaker"] = line;
}

}  // namespace

BENCHMARK(BM_AacEncodeBesideFfmpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// The argument is the block count read through state.range(0); at the feed's pace our side alone
// takes about 60 s of real time, hence the single iteration.
BENCHMARK(BM_SpeakerPlayThreadBesideWritei)
    ->Arg(kBlocks60s)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Printed after the benchmark table, in key order; a benchmark that was filtered out has no
  // line.
  for (const auto& [name, line] : g_ratios) printf("%s\n", line.c_str());
  benchmark::Shutdown();
}
