/*
 * Makes the input for codec tests and takes apart what comes back. A synthetic picture depends
 * only on its size and frame number, so a test can rebuild the same one for comparison. Encoded
 * bytes are split at start codes, while units from an encoder's callback gather in one
 * process-wide, mutex-guarded list that tests wait on and read as copies.
 */
#include "codec_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "media_bitstream.h"

std::vector<uint8_t> moving_nv12(int w, int h, int n) {
  std::vector<uint8_t> p(size_t(w) * h * 3 / 2);
  // Texture that shifts with n, plus a square that sweeps across.
  for (int y = 0; y < h; ++y) {
    uint8_t* row = p.data() + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      const unsigned v = unsigned(x * 7 + y * 13 + n * 5);
      row[x] = uint8_t(((v ^ (v >> 3)) * 37u) >> 2);
    }
  }
  // The square wraps before it would cross the right edge: at 1920 x 1080 its side is 270, so
  // frame 207 gives 1656 % 1650 = 6. The width must exceed a quarter of the height.
  const int side = h / 4, left = (n * 8) % (w - side), top = h / 3;
  for (int y = top; y < top + side; ++y)
    for (int x = left; x < left + side; ++x) p[size_t(y) * w + x] = 235;
  // Halving i gives both chroma bytes of a pair one value, from 96 to 159.
  for (size_t i = size_t(w) * h; i < p.size(); ++i) p[i] = uint8_t(96 + ((i / 2 + size_t(n)) % 64));
  return p;
}

std::vector<std::vector<uint8_t>> access_units(const std::vector<uint8_t>& s) {
  std::vector<size_t> starts;
  for (int h = media_nal_header_offset(s.data(), int(s.size())); h >= 0;
       h = media_nal_header_offset(s.data(), int(s.size()), h))
    if ((s[size_t(h)] & 0x1f) == 9) starts.push_back(size_t(h) - 4);
  std::vector<std::vector<uint8_t>> units;
  // A unit runs to the next delimiter, the last to the stream's end; bytes before the first
  // delimiter are dropped.
  for (size_t i = 0; i < starts.size(); ++i)
    units.emplace_back(s.begin() + long(starts[i]), i + 1 < starts.size() ? s.begin() + long(starts[i + 1]) : s.end());
  return units;
}

std::vector<int> nal_types(const uint8_t* d, size_t n, bool hevc) {
  std::vector<int> types;
  for (size_t i = 0; i + 3 < n; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
      // H.264 keeps the type in the low five bits (0x65 gives 5), H.265 in the six above the
      // lowest (0x40 gives 32).
      types.push_back(hevc ? (d[i + 3] >> 1) & 0x3f : d[i + 3] & 0x1f);
      i += 2;
    }
  }
  return types;
}

bool has_nal(const std::vector<uint8_t>& unit, int type, bool hevc) {
  for (int t : nal_types(unit.data(), unit.size(), hevc))
    if (t == type) return true;
  return false;
}

UnitCollector& UnitCollector::get() {
  static UnitCollector c;
  return c;
}

// A plain function pointer carries no object, hence the shared instance.
int UnitCollector::callback(unsigned char* data, int length, int codec, int width, int height) {
  UnitCollector& c = get();
  {
    std::lock_guard<std::mutex> lock(c.mutex_);
    c.units_.push_back(Unit{std::vector<uint8_t>(data, data + length), codec, width, height});
  }
  c.changed_.notify_all();
  return 1;
}

void UnitCollector::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  units_.clear();
}

bool UnitCollector::waitFor(size_t n, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Units that arrived before the call count too, so clear() must come before the encoding being
  // waited for.
  return changed_.wait_for(lock, limit, [&] { return units_.size() >= n; });
}

std::vector<Unit> UnitCollector::units() {
  std::lock_guard<std::mutex> lock(mutex_);
  return units_;
}

size_t UnitCollector::count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return units_.size();
}

namespace {
// Temporary folders go when the test process ends.
struct TempDirs {
  std::vector<std::string> dirs;
  ~TempDirs() {
    std::error_code ignored;
    for (const auto& d : dirs) std::filesystem::remove_all(d, ignored);
  }
} g_temp_dirs;
}  // namespace

std::string save_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
  char dir[] = "/tmp/codec_test_XXXXXX";
  const std::string folder = mkdtemp(dir);
  g_temp_dirs.dirs.push_back(folder);
  const std::string path = folder + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}
