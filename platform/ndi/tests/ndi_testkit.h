// Shared by the NDI tests: every test process runs in its own network
// namespace (linking this file is enough), and small media made by ffmpeg.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Polls `condition` every `every` until it holds or `limit` has passed; true
// when it held.
template <typename F>
bool eventually(F&& condition, std::chrono::milliseconds limit = std::chrono::milliseconds(10000),
                std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(every);
  }
  return condition();
}

// Raw AAC-LC frames (ADTS headers removed) of a stereo 48 kHz sine, and the
// two configuration bytes; made once per process.
struct AacClip {
  std::vector<std::vector<uint8_t>> frames;
  std::string adts_path;
};
const AacClip& aac_sine_clip();

// An H.264 Annex-B file from ffmpeg's test pattern (no B-frames, a key frame
// every gop frames), made in a temporary folder removed at exit.
std::string make_h264_clip(int width, int height, int fps, int frames, int gop, int kbps = 0);

std::vector<uint8_t> read_file(const std::string& path);
// A temporary folder removed at exit.
std::string temp_dir();

// The address of the source of this name as a finder lists it; empty when
// none appears within timeout_ms.
std::string find_source_url(const std::string& name, int timeout_ms = 5000);
// Names of the threads of this process (from /proc/self/task).
std::vector<std::string> thread_names();
