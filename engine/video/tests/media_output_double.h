// The HDMI output and its audio channels as the media player sees them,
// interposing the engine's definitions: a connected 1920 x 1080 output that
// keeps every picture pushed with its stamp, and channel 1 keeping its PCM.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct ShownPicture {
  std::vector<uint8_t> nv12;
  int width, height;
  uint64_t stamp;
};

struct OutputDouble {
  std::mutex lock;
  std::vector<ShownPicture> pictures;
  std::vector<uint8_t> channel1;
  std::vector<std::string> calls;  // pacing, fps, clears, resets, in order
  void reset() {
    std::lock_guard<std::mutex> l(lock);
    pictures.clear();
    channel1.clear();
    calls.clear();
  }
  size_t pictureCount() {
    std::lock_guard<std::mutex> l(lock);
    return pictures.size();
  }
  bool called(const std::string& what) {
    std::lock_guard<std::mutex> l(lock);
    for (const std::string& c : calls)
      if (c == what) return true;
    return false;
  }
};

OutputDouble& output_double();
