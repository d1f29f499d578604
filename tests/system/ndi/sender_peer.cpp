// The other process of the NDI system tests: starts the engine's NDI HX
// sender through the engine API and feeds it, in real time and looping, the
// access units of an Annex-B file (as the encoder's fan-out would) and the
// AAC frames of an ADTS file (as the programme audio would), until its
// standard input closes. Prints "ready <source name>" once the sender runs.
//   ndi_sender_peer <file.h264> <file.aac> <fps> [<width> <height>]
// (the picture size the units carry; 1920x1080 when not given)
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "castkit_api.h"
#include "ndi/ndi_script.h"
#include "ndi_hx_sender.h"

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<bool> g_stop{false};

std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

template <typename Unit, typename Push>
void play(const std::vector<Unit>& units, std::chrono::microseconds every, Push push) {
  const auto start = Clock::now();
  for (uint64_t n = 0; !g_stop && !units.empty(); ++n) {
    push(units[n % units.size()]);
    std::this_thread::sleep_until(start + every * int64_t(n + 1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    fprintf(stderr, "usage: %s <file.h264> <file.aac> <fps> [<width> <height>]\n", argv[0]);
    return 2;
  }
  static uint16_t width = 1920, height = 1080;
  if (argc == 6) {
    width = uint16_t(atoi(argv[4]));
    height = uint16_t(atoi(argv[5]));
  }
  const auto units = ndi_script::splitAccessUnits(readFile(argv[1]));
  const auto frames = ndi_script::splitAdts(readFile(argv[2]));
  const int fps = atoi(argv[3]);
  if (units.empty() || frames.empty() || fps <= 0) {
    fprintf(stderr, "nothing to send\n");
    return 1;
  }
  // The engine's start sends in the programme's format; a clip of another
  // size is announced at its own size, as a sender of that size would.
  if (argc == 6)
    ndi_hx_tx_ctrl_init(nullptr, width, height, float(fps), 0, 2, 48000, 1024);
  else
    castkit_ndi_tx_ctrl_push_start(nullptr, 0, 0, 0, 0, 0, true);
  while (!castkit_ndi_tx_ctrl_push_working()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  printf("ready %s\n", ndi_hx_tx_ctrl_get_name());
  fflush(stdout);

  std::thread video(play<std::vector<uint8_t>, void (*)(const std::vector<uint8_t>&)>, std::cref(units),
                    std::chrono::microseconds(1000000 / fps), [](const std::vector<uint8_t>& u) {
                      ndi_hx_tx_ctrl_push_video_data(u.data(), uint32_t(u.size()), width, height, 0);
                    });
  std::thread audio(play<std::vector<uint8_t>, void (*)(const std::vector<uint8_t>&)>, std::cref(frames),
                    std::chrono::microseconds(1024 * 1000000 / 48000), [](const std::vector<uint8_t>& f) {
                      ndi_hx_tx_ctrl_push_audio_data(f.data(), uint32_t(f.size()));
                    });
  char c;
  while (read(0, &c, 1) > 0) {
  }
  g_stop = true;
  video.join();
  audio.join();
  castkit_ndi_tx_ctrl_push_stop();
  return 0;
}
