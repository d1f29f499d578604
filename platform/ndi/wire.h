// The media connection between a receiver and a sender: a TCP stream of
// messages, each a 12-byte head ("KVNW", type, three zero bytes, body length,
// little-endian) and a body. Receivers say hello and send PTZ commands; the
// sender answers with its source information and then streams video and audio.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ndi/ndi_runtime.h"

namespace ndi_rt {

constexpr uint32_t kWireMagic = 0x574E564B;  // "KVNW"
constexpr size_t kWireHeadSize = 12;
constexpr uint32_t kWireMaxBody = 24u << 20;  // a 10 MiB unit and its headers fit with room

enum class MsgType : uint8_t { kHello = 1, kSourceInfo = 2, kVideo = 3, kAudio = 4, kPtz = 5 };

struct HelloMsg {
  int32_t color_format = 0;
  int32_t bandwidth = 0;
  std::string recv_name;
};

struct SourceInfoMsg {
  bool ptz = false;
  std::string name;
};

enum PtzCommand : uint32_t { kPtzPanTiltSpeed = 1, kPtzPanTilt, kPtzZoomSpeed, kPtzAutoFocus, kPtzFocus };

struct PtzMsg {
  uint32_t command = 0;
  float a = 0;
  float b = 0;
};

// One video or audio message. data and extra point into the body buffer the
// message was decoded from, which the owner keeps alive.
struct MediaMsg {
  bool video = true;
  uint32_t fourcc = 0;
  // video
  int32_t width = 0, height = 0, rate_n = 0, rate_d = 0, frame_format = 0, line_stride = 0;
  // audio
  int32_t sample_rate = 0, channels = 0, samples = 0, channel_stride = 0;
  int64_t timecode = 0;
  int64_t timestamp = 0;
  bool compressed = false;
  NDIlib_compressed_packet_t packet{};  // the sender's packet header, when compressed
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;
  const uint8_t* extra = nullptr;
  uint32_t extra_size = 0;
};

// Whole messages (head and body) ready to write.
std::vector<uint8_t> encodeHello(const HelloMsg& m);
std::vector<uint8_t> encodeSourceInfo(const SourceInfoMsg& m);
std::vector<uint8_t> encodePtz(const PtzMsg& m);
// data/extra in m are copied in; the message is built in one pass.
std::vector<uint8_t> encodeMedia(const MediaMsg& m);

// Head check: false for a wrong magic, unknown type or a body over the limit.
bool parseHead(const uint8_t* head, MsgType* type, uint32_t* body_size);
// Body decoders: false for a body that does not hold exactly what its type says.
bool decodeHello(const uint8_t* body, size_t n, HelloMsg* out);
bool decodeSourceInfo(const uint8_t* body, size_t n, SourceInfoMsg* out);
bool decodePtz(const uint8_t* body, size_t n, PtzMsg* out);
bool decodeMedia(MsgType type, const uint8_t* body, size_t n, MediaMsg* out);

// Cuts a byte stream into messages. Read straight into next() for want()
// bytes, then advance(); or hand bytes to append(). A bad head fails the
// stream for good.
class MessageAssembler {
 public:
  struct Message {
    MsgType type;
    std::shared_ptr<std::vector<uint8_t>> body;
  };
  uint8_t* next();
  size_t want() const;
  // Returns true when a message is complete (then take() it).
  bool advance(size_t n);
  Message take();
  bool failed() const { return failed_; }
  // Convenience: feeds bytes, calling on_message for each whole message;
  // false once the stream failed.
  template <typename F>
  bool append(const uint8_t* p, size_t n, F&& on_message) {
    while (n > 0 && !failed_) {
      size_t k = want() < n ? want() : n;
      std::memcpy(next(), p, k);
      p += k;
      n -= k;
      if (advance(k)) on_message(take());
    }
    return !failed_;
  }

 private:
  uint8_t head_[kWireHeadSize];
  size_t head_pos_ = 0;
  bool in_body_ = false;
  MsgType type_ = MsgType::kHello;
  std::shared_ptr<std::vector<uint8_t>> body_;
  size_t body_pos_ = 0;
  bool ready_ = false;
  bool failed_ = false;
};

}  // namespace ndi_rt
