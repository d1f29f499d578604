// The media connection's messages: what is encoded decodes to the same
// fields, a stream cut anywhere reassembles, and malformed input is refused.
#include <gtest/gtest.h>

#include "wire.h"

using namespace ndi_rt;

namespace {

// Feeds the stream in pieces of `chunk` bytes, the last one shorter: 13 bytes in chunks of 5 go in
// as 5, 5 and 3. It stops at the first refusal and returns what was complete by then. The chunk
// must not be 0, or the loop never advances.
std::vector<MessageAssembler::Message> feed(const std::vector<uint8_t>& stream, size_t chunk, bool* ok = nullptr) {
  std::vector<MessageAssembler::Message> out;
  MessageAssembler in;
  bool good = true;
  for (size_t i = 0; i < stream.size() && good; i += chunk) {
    const size_t n = std::min(chunk, stream.size() - i);
    good = in.append(stream.data() + i, n, [&](MessageAssembler::Message&& m) { out.push_back(std::move(m)); });
  }
  if (ok) *ok = good;
  return out;
}

// The message points into `data` and `extra` without copying them, so both must live until it has
// been encoded. The packet header repeats the two sizes, and they have to agree.
MediaMsg compressedVideo(const std::vector<uint8_t>& data, const std::vector<uint8_t>& extra) {
  MediaMsg m;
  m.video = true;
  m.fourcc = NDIlib_FourCC_H264;
  m.width = 1920;
  m.height = 1080;
  m.rate_n = 60;
  m.rate_d = 1;
  m.frame_format = 1;
  m.timecode = 1234;
  // Too large for 32 bits, so a timestamp cut short on the way would show.
  m.timestamp = 987654321012345;
  m.compressed = true;
  m.packet.version = 44;
  m.packet.fourcc = NDIlib_FourCC_H264;
  m.packet.pts = m.packet.dts = 1234;
  m.packet.flags = 1;
  m.packet.data_size = uint32_t(data.size());
  m.packet.extra_data_size = uint32_t(extra.size());
  m.data = data.data();
  m.data_size = uint32_t(data.size());
  m.extra = extra.empty() ? nullptr : extra.data();
  m.extra_size = uint32_t(extra.size());
  return m;
}

}  // namespace

TEST(NdiWire, EveryMessageRoundTripsThroughAStreamCutAnywhere) {
  const std::vector<uint8_t> data = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1f, 0xff};
  const std::vector<uint8_t> extra = {0x11, 0x90};
  std::vector<uint8_t> stream;
  auto add = [&](const std::vector<uint8_t>& m) { stream.insert(stream.end(), m.begin(), m.end()); };
  add(encodeHello({303, 100, "Example PTZ Receiver"}));
  add(encodeSourceInfo({true, "KOVA 192.168.1.20"}));
  add(encodeMedia(compressedVideo(data, extra)));
  MediaMsg audio;
  audio.video = false;
  audio.fourcc = NDIlib_FourCC_AAC;
  audio.sample_rate = 48000;
  audio.channels = 2;
  audio.samples = 1024;
  audio.timestamp = 7;
  audio.data = data.data();
  // Only the first five bytes of the shared data are sent. No extra is set, so the decoded pointer
  // must be null.
  audio.data_size = 5;
  add(encodeMedia(audio));
  add(encodePtz({kPtzFocus, 0.25f, -1.5f}));

  // The head is 12 bytes. Chunks of 12 end exactly on the first head, 13 takes one body byte along
  // with it, 1 cuts every field, and the last size delivers all five messages in one call.
  for (size_t chunk : {size_t(1), size_t(5), size_t(12), size_t(13), stream.size()}) {
    SCOPED_TRACE(chunk);
    bool ok = false;
    auto msgs = feed(stream, chunk, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(msgs.size(), 5u);
    HelloMsg h;
    ASSERT_EQ(msgs[0].type, MsgType::kHello);
    ASSERT_TRUE(decodeHello(msgs[0].body->data(), msgs[0].body->size(), &h));
    EXPECT_EQ(h.color_format, 303);
    EXPECT_EQ(h.bandwidth, 100);
    EXPECT_EQ(h.recv_name, "Example PTZ Receiver");
    SourceInfoMsg s;
    ASSERT_TRUE(decodeSourceInfo(msgs[1].body->data(), msgs[1].body->size(), &s));
    EXPECT_TRUE(s.ptz);
    EXPECT_EQ(s.name, "KOVA 192.168.1.20");
    MediaMsg v;
    ASSERT_TRUE(decodeMedia(msgs[2].type, msgs[2].body->data(), msgs[2].body->size(), &v));
    EXPECT_TRUE(v.video);
    EXPECT_EQ(v.width, 1920);
    EXPECT_EQ(v.height, 1080);
    EXPECT_EQ(v.rate_n, 60);
    EXPECT_EQ(v.timestamp, 987654321012345);
    ASSERT_TRUE(v.compressed);
    EXPECT_EQ(v.packet.version, 44u);
    EXPECT_EQ(v.packet.flags, 1u);
    EXPECT_EQ(int64_t(v.packet.pts), 1234);
    EXPECT_EQ(std::vector<uint8_t>(v.data, v.data + v.data_size), data);
    EXPECT_EQ(std::vector<uint8_t>(v.extra, v.extra + v.extra_size), extra);
    MediaMsg a;
    ASSERT_TRUE(decodeMedia(msgs[3].type, msgs[3].body->data(), msgs[3].body->size(), &a));
    EXPECT_FALSE(a.video);
    // The literal pins the number that stands for AAC on the wire, apart from the constant used to
    // encode it.
    EXPECT_EQ(a.fourcc, 255u);
    EXPECT_EQ(a.sample_rate, 48000);
    EXPECT_EQ(a.data_size, 5u);
    EXPECT_EQ(a.extra, nullptr);
    PtzMsg p;
    ASSERT_TRUE(decodePtz(msgs[4].body->data(), msgs[4].body->size(), &p));
    EXPECT_EQ(p.command, uint32_t(kPtzFocus));
    EXPECT_FLOAT_EQ(p.a, 0.25f);
    EXPECT_FLOAT_EQ(p.b, -1.5f);
  }
}

// Offsets into the head: magic at 0, type at 4, padding from 5 to 7, and the body length at 8 to
// 11 with its lowest byte first. Setting byte 11 to 0x7f turns the length of 12 into 0x7f00000c,
// over two billion.
TEST(NdiWire, BadHeadsFailTheStream) {
  const std::vector<uint8_t> good = encodePtz({kPtzAutoFocus, 0, 0});
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"magic", 0, 'X'},         {"type 0", 4, 0},          {"type 6", 4, 6},
      {"padding", 5, 1},         {"padding", 7, 1},         {"body over the limit", 11, 0x7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    bool ok = true;
    // The body is there in full, so an empty result shows that the head alone stopped the message.
    EXPECT_TRUE(feed(bad, bad.size(), &ok).empty());
    EXPECT_FALSE(ok);
  }
}

TEST(NdiWire, BodiesThatDoNotHoldWhatTheirTypeSaysAreRefused) {
  const std::vector<uint8_t> data(100, 0xAB);
  std::vector<uint8_t> video = encodeMedia(compressedVideo(data, {}));
  // The decoders take a body without its head, so the head is cut off first.
  std::vector<uint8_t> body(video.begin() + kWireHeadSize, video.end());
  MediaMsg m;
  // The untouched body must decode, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(decodeMedia(MsgType::kVideo, body.data(), body.size(), &m));
  // Short by one byte, one byte too many, a data size beyond the body, wrong type.
  EXPECT_FALSE(decodeMedia(MsgType::kVideo, body.data(), body.size() - 1, &m));
  std::vector<uint8_t> longer = body;
  longer.push_back(0);
  EXPECT_FALSE(decodeMedia(MsgType::kVideo, longer.data(), longer.size(), &m));
  std::vector<uint8_t> oversized = body;
  // Where data_size starts in a compressed video body: fourcc, six 32-bit fields, two 64-bit
  // times, the compressed flag and the 44-byte packet header, 89 in all. Setting its top byte to
  // 0x10 turns 100 into 268435556, far past the end of the body.
  const size_t size_at = 4 + 6 * 4 + 16 + 1 + 44;
  oversized[size_at + 3] = 0x10;
  EXPECT_FALSE(decodeMedia(MsgType::kVideo, oversized.data(), oversized.size(), &m));
  EXPECT_FALSE(decodeMedia(MsgType::kPtz, body.data(), body.size(), &m));
  // A picture size a reader would multiply into overflow.
  std::vector<uint8_t> huge = body;
  // The width follows the 4-byte fourcc, so this is its top byte. 1920 becomes 0x7f000780, above
  // the limit of 16384.
  huge[4 + 3] = 0x7f;
  EXPECT_FALSE(decodeMedia(MsgType::kVideo, huge.data(), huge.size(), &m));

  std::vector<uint8_t> info = encodeSourceInfo({false, "x"});
  info[kWireHeadSize] = 2;  // PTZ flag neither 0 nor 1
  SourceInfoMsg s;
  EXPECT_FALSE(decodeSourceInfo(info.data() + kWireHeadSize, info.size() - kWireHeadSize, &s));
}
