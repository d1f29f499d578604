/*
 * Turns the media connection's messages into bytes and back. An encoder writes a 12-byte head with
 * an empty length, appends the body and then fills the length in. A decoder accepts a body only if
 * its fields use it up exactly. MessageAssembler rebuilds messages from a stream: the caller puts
 * up to want() bytes at next(), reports them with advance(), and calls take() once that returns
 * true. A bad head fails the assembler for good.
 */
#include "wire.h"

#include "byte_io.h"

namespace ndi_rt {
namespace {

// The struct crosses the wire as it lies in memory, so both ends must agree on its layout and byte
// order.
constexpr uint32_t kPacketHeaderSize = sizeof(NDIlib_compressed_packet_t);

// Writes the head with a zero length, returns where the body starts.
size_t beginMessage(std::vector<uint8_t>& out, MsgType type) {
  ByteWriter w(out);
  w.u32(kWireMagic);
  w.u8(uint8_t(type));
  w.u8(0);
  w.u16(0);
  // Holds the place of the body length at bytes 8 to 11, which endMessage overwrites.
  w.u32(0);
  return out.size();
}

// Writes the length lowest byte first, so 300 becomes 2c 01 00 00. The fixed offset 8 means `out`
// must hold this one message from its start.
void endMessage(std::vector<uint8_t>& out, size_t body_start) {
  const uint32_t n = uint32_t(out.size() - body_start);
  for (int i = 0; i < 4; ++i) out[8 + i] = uint8_t(n >> (8 * i));
}

}  // namespace

std::vector<uint8_t> encodeHello(const HelloMsg& m) {
  std::vector<uint8_t> out;
  const size_t body = beginMessage(out, MsgType::kHello);
  ByteWriter w(out);
  w.i32(m.color_format);
  w.i32(m.bandwidth);
  w.text(m.recv_name);
  endMessage(out, body);
  return out;
}

std::vector<uint8_t> encodeSourceInfo(const SourceInfoMsg& m) {
  std::vector<uint8_t> out;
  const size_t body = beginMessage(out, MsgType::kSourceInfo);
  ByteWriter w(out);
  w.u8(m.ptz ? 1 : 0);
  w.text(m.name);
  endMessage(out, body);
  return out;
}

std::vector<uint8_t> encodePtz(const PtzMsg& m) {
  std::vector<uint8_t> out;
  const size_t body = beginMessage(out, MsgType::kPtz);
  ByteWriter w(out);
  w.u32(m.command);
  w.f32(m.a);
  w.f32(m.b);
  endMessage(out, body);
  return out;
}

// The order and width of the fields must match decodeMedia exactly, as nothing on the wire names
// them.
std::vector<uint8_t> encodeMedia(const MediaMsg& m) {
  std::vector<uint8_t> out;
  out.reserve(kWireHeadSize + 96 + m.data_size + m.extra_size);
  const size_t body = beginMessage(out, m.video ? MsgType::kVideo : MsgType::kAudio);
  ByteWriter w(out);
  w.u32(m.fourcc);
  if (m.video) {
    w.i32(m.width);
    w.i32(m.height);
    w.i32(m.rate_n);
    w.i32(m.rate_d);
    w.i32(m.frame_format);
    w.i32(m.line_stride);
  } else {
    w.i32(m.sample_rate);
    w.i32(m.channels);
    w.i32(m.samples);
    w.i32(m.channel_stride);
  }
  w.i64(m.timecode);
  w.i64(m.timestamp);
  w.u8(m.compressed ? 1 : 0);
  if (m.compressed) w.bytes(&m.packet, kPacketHeaderSize);
  w.u32(m.data_size);
  if (m.data_size) w.bytes(m.data, m.data_size);
  w.u32(m.extra_size);
  if (m.extra_size) w.bytes(m.extra, m.extra_size);
  endMessage(out, body);
  return out;
}

// Needs kWireHeadSize readable bytes. The outputs are set only when the head is accepted, and the
// length is checked against the limit before advance() allocates that much.
bool parseHead(const uint8_t* head, MsgType* type, uint32_t* body_size) {
  ByteReader r(head, kWireHeadSize);
  const uint32_t magic = r.u32();
  const uint8_t t = r.u8();
  const uint8_t pad0 = r.u8();
  const uint16_t pad1 = r.u16();
  const uint32_t n = r.u32();
  if (magic != kWireMagic || pad0 != 0 || pad1 != 0 || n > kWireMaxBody) return false;
  if (t < uint8_t(MsgType::kHello) || t > uint8_t(MsgType::kPtz)) return false;
  *type = MsgType(t);
  *body_size = n;
  return true;
}

bool decodeHello(const uint8_t* body, size_t n, HelloMsg* out) {
  ByteReader r(body, n);
  out->color_format = r.i32();
  out->bandwidth = r.i32();
  out->recv_name = r.text();
  // The reads are checked once, here, so `out` may already be changed when this returns false.
  return r.ok() && r.remaining() == 0;
}

bool decodeSourceInfo(const uint8_t* body, size_t n, SourceInfoMsg* out) {
  ByteReader r(body, n);
  const uint8_t ptz = r.u8();
  out->name = r.text();
  out->ptz = ptz == 1;
  return r.ok() && r.remaining() == 0 && ptz <= 1;
}

bool decodePtz(const uint8_t* body, size_t n, PtzMsg* out) {
  ByteReader r(body, n);
  out->command = r.u32();
  out->a = r.f32();
  out->b = r.f32();
  return r.ok() && r.remaining() == 0;
}

// Decodes into a local message, so `out` is untouched on failure. The data is not copied here:
// `body` must outlive the result.
bool decodeMedia(MsgType type, const uint8_t* body, size_t n, MediaMsg* out) {
  if (type != MsgType::kVideo && type != MsgType::kAudio) return false;
  ByteReader r(body, n);
  MediaMsg m;
  m.video = type == MsgType::kVideo;
  m.fourcc = r.u32();
  if (m.video) {
    m.width = r.i32();
    m.height = r.i32();
    m.rate_n = r.i32();
    m.rate_d = r.i32();
    m.frame_format = r.i32();
    m.line_stride = r.i32();
  } else {
    m.sample_rate = r.i32();
    m.channels = r.i32();
    m.samples = r.i32();
    m.channel_stride = r.i32();
  }
  m.timecode = r.i64();
  m.timestamp = r.i64();
  const uint8_t compressed = r.u8();
  if (compressed > 1) return false;
  m.compressed = compressed == 1;
  if (m.compressed) {
    const uint8_t* h = r.take(kPacketHeaderSize);
    // Copied because the bytes in the body need not be aligned for the struct. When too few are
    // left, h is null and the check after the last field refuses the message.
    if (h) std::memcpy(&m.packet, h, kPacketHeaderSize);
  }
  m.data_size = r.u32();
  m.data = r.take(m.data_size);
  m.extra_size = r.u32();
  m.extra = r.take(m.extra_size);
  if (!r.ok() || r.remaining() != 0) return false;
  // A part without bytes is always null, so a reader can test the pointer.
  if (m.data_size == 0) m.data = nullptr;
  if (m.extra_size == 0) m.extra = nullptr;
  // Sizes a reader will multiply must stay sane.
  if (m.width < 0 || m.height < 0 || m.width > 16384 || m.height > 16384) return false;
  if (m.channels < 0 || m.channels > 64 || m.samples < 0 || m.sample_rate < 0) return false;
  *out = m;
  return true;
}

uint8_t* MessageAssembler::next() { return in_body_ ? body_->data() + body_pos_ : head_ + head_pos_; }

// After 5 bytes of the head this gives 7. It is 0 after a failure, and also while a finished
// message waits to be taken.
size_t MessageAssembler::want() const {
  if (failed_ || ready_) return 0;
  return in_body_ ? body_->size() - body_pos_ : kWireHeadSize - head_pos_;
}

// `n` must not exceed want(), since the end of the body is found by equality.
bool MessageAssembler::advance(size_t n) {
  if (failed_ || ready_) return ready_;
  if (!in_body_) {
    head_pos_ += n;
    if (head_pos_ < kWireHeadSize) return false;
    uint32_t size = 0;
    if (!parseHead(head_, &type_, &size)) {
      failed_ = true;
      return false;
    }
    // Each message gets its own buffer, so one already taken keeps its bytes while the next is
    // assembled.
    body_ = std::make_shared<std::vector<uint8_t>>(size);
    body_pos_ = 0;
    in_body_ = true;
  } else {
    body_pos_ += n;
  }
  // Also reached straight after the head, so a message with an empty body is ready without another
  // call.
  if (body_pos_ == body_->size()) ready_ = true;
  return ready_;
}

// Call only after advance() has returned true. The body moves out with the message, and the
// assembler goes back to expecting a head.
MessageAssembler::Message MessageAssembler::take() {
  Message m{type_, std::move(body_)};
  ready_ = false;
  in_body_ = false;
  head_pos_ = 0;
  body_pos_ = 0;
  return m;
}

}  // namespace ndi_rt
