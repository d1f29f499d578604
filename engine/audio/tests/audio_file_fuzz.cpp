// Any bytes as an audio file: the decode thread's body opens, decodes and
// paces what FFmpeg makes of them and ends cleanly. Half the inputs become a
// WAV whose format fields (tag, channels, rate, bits) come from the input, so
// odd formats reach the converter quickly. Time is virtual and a run is
// stopped after a bounded number of pacing sleeps.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio_file_player.h"
#include "systick.h"

namespace {

uint64_t g_now_us = 1700000000ull * 1000000;
int g_sleeps = 0;
_audio_file_player_t* g_record = nullptr;

uint64_t wallUs() { return g_now_us; }
int64_t monoNs() { return int64_t(g_now_us) * 1000; }
void sleepUs(uint64_t us) {
  g_now_us += us;
  if (++g_sleeps > 2000 && g_record) g_record->stop.store(1);  // same thread: no race
}
const SysClockSource kClock{wallUs, monoNs, sleepUs, nullptr, nullptr};

int consume(unsigned char* data, int n) {
  volatile unsigned char sink = 0;
  for (int i = 0; i < n; i += 512) sink = sink ^ data[i];
  return 1;
}

const std::string& scratch() {
  static std::string path = [] {
    char name[] = "/tmp/kv-audio-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

std::string asWav(const uint8_t* data, size_t size) {
  std::string h = "RIFF____WAVEfmt ";
  auto put = [&h](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h += char(v >> (8 * i));
  };
  uint8_t f[10] = {};
  for (size_t i = 0; i < sizeof f && i + 1 < size; ++i) f[i] = data[i + 1];
  const size_t head = size < 11 ? size : 11;
  const uint16_t tag = f[0] & 1 ? 1 : 3;  // PCM or float
  const uint16_t channels = uint16_t(f[1] % 9);
  const uint32_t rate = uint32_t(f[2] | f[3] << 8 | f[4] << 16);
  const uint16_t bits = uint16_t(8 * (f[5] % 5));
  put(16, 4);
  put(tag, 2);
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * bits / 8, 4);
  put(uint16_t(channels * bits / 8), 2);
  put(bits, 2);
  h += "data";
  put(uint32_t(size - head), 4);
  h.append(reinterpret_cast<const char*>(data + head), size - head);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = open(scratch().c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return 0;
  std::string bytes =
      size > 0 && (data[0] & 1) ? asWav(data, size) : std::string(reinterpret_cast<const char*>(data), size);
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  if (!written) return 0;
  systick_setClockSource(&kClock);
  g_sleeps = 0;
  g_record = nullptr;
  audio_file_open(&g_record, scratch().c_str(), consume);
  systick_setClockSource(nullptr);
  return 0;
}
