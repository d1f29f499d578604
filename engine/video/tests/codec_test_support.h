// Shared by the codec tests: moving test pictures, Annex-B NAL types and
// access units, and a collector of the units an encoder hands to its packet
// callback.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A moving, textured NV12 picture (frame n of a sequence).
std::vector<uint8_t> moving_nv12(int width, int height, int n);
// NAL unit types of an Annex-B unit (H.264 or H.265 numbering).
std::vector<int> nal_types(const uint8_t* data, size_t size, bool hevc = false);
bool has_nal(const std::vector<uint8_t>& unit, int type, bool hevc = false);
// The access units of an H.264 Annex-B stream with access-unit delimiters,
// each from its delimiter's four-byte start code.
std::vector<std::vector<uint8_t>> access_units(const std::vector<uint8_t>& stream);

struct Unit {
  std::vector<uint8_t> bytes;
  int codec, width, height;
};

// Units from an encoder's packet callback (any thread).
class UnitCollector {
 public:
  static UnitCollector& get();
  static int callback(unsigned char* data, int length, int codec, int width, int height);
  void clear();
  // Waits (real time) until at least n units arrived; false on time-out.
  bool waitFor(size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
  std::vector<Unit> units();
  size_t count();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Unit> units_;
};

// Writes bytes to a new file in a temporary folder; its path.
std::string save_temp(const std::string& name, const std::vector<uint8_t>& bytes);
