/*
 * Gives the NDI tests an isolated network and media to send. Before main runs, a static registers
 * an environment that moves the process into a private network namespace ahead of the first test.
 * The clip makers run ffmpeg in folders from the temporary folder helper, which one exit handler
 * removes. Failures to make a folder or a clip throw, while a source that is not found gives an
 * empty string.
 */
#include "ndi_testkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "file_bytes.h"
#include "ndi/ndi_runtime.h"
#include "ndi/ndi_script.h"
#include "netns.h"

namespace {

// A fatal failure in a global SetUp keeps googletest from running any test, so none runs on the
// host's network.
class PrivateNetns : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(enter_private_netns()) << "NDI tests need a private network namespace"; }
};
// Only the initialiser matters. Googletest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_netns = ::testing::AddGlobalTestEnvironment(new PrivateNetns);

void run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

}  // namespace

std::string temp_dir() {
  char tmpl[] = "/tmp/kv-ndi-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  // The list is never freed, so the exit handler can still read it whatever order statics are
  // destroyed in.
  static std::vector<std::string>* dirs = nullptr;
  if (!dirs) {
    dirs = new std::vector<std::string>;
    atexit([] {
      for (const auto& d : *dirs) std::filesystem::remove_all(d);
    });
  }
  dirs->push_back(tmpl);
  return tmpl;
}

std::vector<uint8_t> read_file(const std::string& path) { return file_bytes(path); }

const AacClip& aac_sine_clip() {
  static AacClip* clip = [] {
    auto* c = new AacClip;
    c->adts_path = temp_dir() + "/sine.aac";
    run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 2 "
        "-c:a aac -ac 2 -ar 48000 -f adts '" +
        c->adts_path + "'");
    // Two seconds at 48 kHz in frames of 1024 samples give about 94 frames.
    c->frames = ndi_script::splitAdts(read_file(c->adts_path));
    return c;
  }();
  return *clip;
}

std::string make_h264_clip(int width, int height, int fps, int frames, int gop, int kbps) {
  const std::string path = temp_dir() + "/clip.h264";
  // With kbps at 0 no bitrate option is passed and the encoder picks its own rate.
  const std::string rate = kbps > 0 ? "-b:v " + std::to_string(kbps) + "k " : "";
  run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
      std::to_string(height) + ":rate=" + std::to_string(fps) + " -frames:v " + std::to_string(frames) +
      " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -bf 0 -g " + std::to_string(gop) + " " + rate + "-f h264 '" +
      path + "'");
  return path;
}

std::string find_source_url(const std::string& name, int timeout_ms) {
  NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
  std::string url;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Each wait lasts up to 100 ms, so the deadline can be overrun by about that much. The address
  // is copied into url before the finder and its list go away.
  while (url.empty() && std::chrono::steady_clock::now() < end) {
    NDIlib_find_wait_for_sources(finder, 100);
    uint32_t n = 0;
    const NDIlib_source_t* list = NDIlib_find_get_current_sources(finder, &n);
    for (uint32_t i = 0; i < n; ++i)
      if (name == list[i].name) url = list[i].url_address;
  }
  NDIlib_find_destroy(finder);
  return url;
}

// Linux cuts these names to 15 characters. A thread that ends while the folder is read may add an
// empty name.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(e.path() / "comm");
    std::string n;
    std::getline(in, n);
    names.push_back(n);
  }
  return names;
}
