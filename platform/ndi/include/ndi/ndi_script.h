// Scripted sources and a raw recorder for tests, on the same wire as the
// runtime's senders and receivers: a source is found by any finder in the
// network namespace and received like any sender.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ndi/ndi_runtime.h"

namespace ndi_script {

enum PtzKind : uint32_t { kPanTiltSpeed = 1, kPanTilt, kZoomSpeed, kAutoFocus, kFocus };

struct PtzCall {
  uint32_t kind;  // PtzKind
  float a;        // pan (speed), zoom speed or focus
  float b;        // tilt (speed)
};

struct SourceOptions {
  std::string name;
  bool ptz = false;      // takes PTZ commands (and records them)
  int ptz_delay_ms = 0;  // ... but says so only this long after a receiver connects
  std::string url_text;  // announced instead of the real address (then nobody can connect)
};

class Source {
 public:
  explicit Source(const SourceOptions& options);
  explicit Source(const std::string& name, bool ptz = false);
  ~Source();  // stops the players, then says goodbye
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool ok() const;
  std::string url() const;
  int connections() const;

  // One frame each, now. H.264 goes as a compressed packet with pts = dts =
  // milliseconds since the source was made; audio as planar float.
  void sendH264(const uint8_t* unit, size_t size, int width, int height, int rate_n, int rate_d, bool key);
  void sendUyvy(const uint8_t* pixels, int width, int height, int rate_n, int rate_d);
  void sendPlanarAudio(const float* planar, int channels, int samples, int rate);

  // Players on threads of the source, paced to real time, until stop().
  // H.264 from an Annex-B file, one access unit a frame; false when the file
  // holds none.
  bool playH264File(const std::string& path, int width, int height, int fps, bool loop = true);
  void playUyvy(std::vector<uint8_t> picture, int width, int height, int fps);
  // fill(planar, samples) writes samples per channel, channel after channel.
  void playAudio(std::function<void(float* planar, int samples)> fill, int channels, int rate,
                 int samples_per_block = 1024);
  void stop();
  // Units sent by the H.264 player so far.
  uint64_t unitsPlayed() const;

  std::vector<PtzCall> ptzCalls() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An Annex-B stream cut into access units, each written with four-byte start codes.
std::vector<std::vector<uint8_t>> splitAccessUnits(const std::vector<uint8_t>& annexb);

// The frames of an ADTS stream without their headers: the raw AAC frames an
// encoder makes. Stops at the first frame that is not whole.
std::vector<std::vector<uint8_t>> splitAdts(const std::vector<uint8_t>& adts);

// What a sender put on the wire, as a receiver got it.
struct Packet {
  bool video = true;
  uint32_t fourcc = 0;
  int width = 0, height = 0, rate_n = 0, rate_d = 0, line_stride = 0;
  int sample_rate = 0, channels = 0, samples = 0, channel_stride = 0;
  int64_t timecode = 0;
  int64_t timestamp = 0;
  bool compressed = false;
  NDIlib_compressed_packet_t header{};
  std::vector<uint8_t> data;
  std::vector<uint8_t> extra;
  int64_t arrival_ms = 0;  // steady clock
};

// Connects to one source address and keeps everything it sends.
class Recorder {
 public:
  explicit Recorder(const std::string& url);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  bool connected() const;
  bool ptzOffered() const;
  // Waits until at least this many video and audio packets came.
  bool waitFor(size_t video, size_t audio, int timeout_ms) const;
  std::vector<Packet> packets() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ndi_script
