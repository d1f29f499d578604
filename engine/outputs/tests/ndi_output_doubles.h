// Test doubles, defined in the test program, for what the NDI receive path
// calls. ndi_video_doubles.cpp: the HDMI output's frame ring (with the shown
// picture as the display would read it) and a decoder with the hardware's
// 16-aligned strides (on FFmpeg's H.264 decoder), whose modules have not
// landed. ndi_audio_doubles.cpp: the HDMI output's audio input (recording
// what each channel gets) and the audio-file player's playing flag, for tests
// that need no sound card. The dynamic linker prefers these to the library's
// definitions.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace ndi_doubles {

constexpr int kOutWidth = 1920;
constexpr int kOutHeight = 1080;
constexpr size_t kSlotBytes = size_t(kOutWidth) * kOutHeight * 3 / 2;

struct PushedFrame {
  int width = 0, height = 0, fourcc = 0;
  uint64_t stamp = 0;
  std::vector<uint8_t> slot;  // the slot's NV12 buffer as the display reads it (1920x1080)
};

struct AudioPut {
  int channel = 0;
  std::vector<int16_t> samples;  // interleaved stereo
};

struct State {
  std::mutex mutex;
  bool connected = true;
  std::vector<PushedFrame> frames;
  bool reserved = false;
  PushedFrame pending;
  // decoder
  int live_decoders = 0;
  int units_decoded = 0;
  int frames_decoded = 0;
  bool keep_units = false;  // keep a copy of every unit fed to the decoder
  bool decode = true;       // false: units are only counted (and kept)
  std::vector<std::vector<uint8_t>> units;
  // audio
  bool pause_display = false;
  bool file_playing = false;
  std::vector<AudioPut> puts;
};

State& state();
void reset();  // empties the records and restores the defaults
size_t frameCount();
PushedFrame lastFrame();
size_t putCount();
std::vector<AudioPut> puts();


}  // namespace ndi_doubles
