/*
 * Builds test audio by running ffmpeg through the shell and caches each result as a file named
 * after its content. A first request runs the command under a lock, and later ones find the file
 * and return its path. The two caches have separate folders and locks, and a failed command throws
 * with ffmpeg's output in the message. The other two functions decode a file to reference PCM and
 * score a second stream against it by trying every frame shift in a range.
 */
#include "audio_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "command.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "kv-audio-fixtures-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  // The error_code overload keeps remove_all from reporting errors by exception, which must not
  // leave a destructor.
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

// Each value goes into a shell command unchanged, so the single quotes keep | and parentheses from
// the shell. In "jump.mkv" the C++ \\, reaches ffmpeg as \, so the comma stays in the expression
// instead of splitting the filter chain.
const std::map<std::string, std::string> kRecipes = {
    {"chirp.mp3", "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*(200+150*t)*t):s=44100:d=4' -ac 1 -c:a libmp3lame -b:a 128k"},
    {"mid.mp3", "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*(200+20*t)*t):s=44100:d=20' -ac 1 -c:a libmp3lame -b:a 64k"},
    {"long.mp3", "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*(200+5*t)*t):s=44100:d=60' -ac 1 -c:a libmp3lame -b:a 64k"},
    {"mono.wav", "-f lavfi -i 'sine=f=1000:r=48000:d=1' -ac 1 -c:a pcm_s16le"},
    {"aac.m4a",
     "-f lavfi -i 'aevalsrc=0.4*sin(2*PI*(300+100*t)*t)|0.4*sin(2*PI*500*t):s=48000:d=3' -c:a aac -b:a 192k"},
    {"tone.wav", "-f lavfi -i 'sine=f=440:r=48000:d=1.5' -ac 2 -c:a pcm_s16le"},
    {"video.mp4", "-f lavfi -i 'testsrc=d=1:s=64x48:r=10' -c:v mpeg4"},
    {"jump.mkv", "-f lavfi -i 'sine=f=440:r=44100:d=2' -af 'asetpts=PTS+if(gte(T\\,0.5)\\,3600/TB\\,0)' -c:a flac"},
};

}  // namespace

std::string audio_fixture(const std::string& name) {
  static Folder folder;
  static std::mutex mutex;
  // Held while ffmpeg runs, so a second thread asking for the same name waits and then finds the
  // finished file.
  std::lock_guard<std::mutex> lock(mutex);
  const std::string path = folder.path + "/" + name;
  if (fs::exists(path)) return path;
  const auto recipe = kRecipes.find(name);
  if (recipe == kRecipes.end()) throw std::runtime_error("no fixture " + name);
  const auto r = run_command("ffmpeg -hide_banner -loglevel error -y " + recipe->second + " '" + path + "' 2>&1");
  if (r.status != 0) throw std::runtime_error("ffmpeg failed for " + name + ": " + r.output);
  return path;
}

std::string audio_tone_raw(int rate, int channels, int hz) {
  const std::string name = "tone-" + std::to_string(hz) + "-" + std::to_string(rate) + "-" + std::to_string(channels);
  static Folder folder;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string path = folder.path + "/" + name + ".s16";
  if (fs::exists(path)) return path;
  // One expression a channel: ffmpeg's own mono to stereo would lower the level by 3 dB.
  std::string expr;
  // Two channels at 1000 Hz give 0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t).
  for (int c = 0; c < channels; ++c) expr += (c ? "|" : "") + std::string("0.5*sin(2*PI*") + std::to_string(hz) + "*t)";
  const auto r = run_command("ffmpeg -hide_banner -loglevel error -y -f lavfi -i 'aevalsrc=" + expr +
                             ":s=" + std::to_string(rate) + ":d=1' -f s16le '" + path + "' 2>&1");
  if (r.status != 0) throw std::runtime_error("ffmpeg failed for " + name + ": " + r.output);
  return path;
}

std::string ffmpeg_reference_pcm(const std::string& path) {
  return run_command("ffmpeg -hide_banner -loglevel error -i '" + path + "' -ar 48000 -ac 2 -f s16le - 2>/dev/null")
      .output;
}

double aligned_snr_db(const std::string& reference, const std::string& ours, int max_shift, int* shift) {
  std::vector<int16_t> a(reference.size() / 2), b(ours.size() / 2);
  memcpy(a.data(), reference.data(), a.size() * 2);
  memcpy(b.data(), ours.data(), b.size() * 2);
  double best = -1e9;
  for (int s = -max_shift; s <= max_shift; ++s) {
    // Counted in samples: 2048 stereo frames are skipped at each end of the reference.
    const long edge = 2048 * 2;  // the resamplers' start and drained ends differ
    double signal = 0, noise = 0;
    for (long i = edge; i + edge < long(a.size()); ++i) {
      // A shift of one frame moves two samples, so left is compared with left.
      const long j = i + 2L * s;
      if (j < 0 || j >= long(b.size())) continue;
      signal += double(a[size_t(i)]) * a[size_t(i)];
      const double d = double(a[size_t(i)]) - b[size_t(j)];
      noise += d * d;
    }
    // Identical samples would divide by zero, so they score a fixed 200 dB.
    const double snr = noise > 0 ? 10 * std::log10(signal / noise) : 200;
    // Strictly greater: among equal scores the lowest shift stays.
    if (snr > best) {
      best = snr;
      if (shift) *shift = s;
    }
  }
  return best;
}
