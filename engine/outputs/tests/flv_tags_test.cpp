/*
 * Tests the FLV tag-body writers in two ways: small inputs against bytes written out by hand, and
 * a file built from a real clip against ffprobe. The body writers fill a caller's buffer and
 * return the length used, so the tests offer ample room and cut the buffer to that length; the
 * H.264 writers are expected to return 0 for a buffer too small or input they cannot use. The last
 * test writes metadata, both sequence headers and then the frames, since a decoder needs the
 * headers first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flv_tags.h"
#include "media_fixture.h"

using Bytes = std::vector<uint8_t>;

namespace {

_RTMPMetadata programmeMetadata(uint32_t width, uint32_t height) {
  _RTMPMetadata meta{};
  meta.nWidth = width;
  meta.nHeight = height;
  meta.nFrameRate = 60;
  meta.nAudioSampleRate = 48000;
  meta.nAudioSampleSize = 16;
  meta.nAudioChannels = 1;
  meta.nAudioCodecId = 10;
  return meta;
}

Bytes metadataBody(const _RTMPMetadata& meta) {
  Bytes out(512);
  out.resize(flv_metadata_body(out.data(), out.size(), meta));
  return out;
}

// The AMF0 number that follows a key in the metadata body.
bool findNumber(const Bytes& body, const char* key, double* value) {
  const size_t len = strlen(key);
  // The bound leaves room for the 2-byte key length, the key, and 9 bytes of value: one marker and
  // an 8-byte double. The length is matched as a zero byte and one low byte, so a key must be
  // shorter than 256 characters.
  for (size_t i = 0; i + 2 + len + 9 <= body.size(); ++i) {
    if (body[i] == 0 && body[i + 1] == len && memcmp(&body[i + 2], key, len) == 0) {
      const uint8_t* p = &body[i + 2 + len];
      if (p[0] != 0x00) return false;  // not an AMF0 number
      uint64_t bits = 0;
      for (int b = 1; b <= 8; ++b) bits = bits << 8 | p[b];
      memcpy(value, &bits, sizeof *value);
      return true;
    }
  }
  return false;
}

}  // namespace

TEST(FlvTags, BigEndianAndAmfWriters) {
  uint8_t buf[32] = {};
  // Each writer returns the position just past what it wrote, which is what lets the calls chain
  // and gives the end of the range compared below.
  uint8_t* p = put_be16(buf, 0x1234);
  p = put_be24(p, 0x56789A);
  p = put_be32(p, 0xBCDEF012);
  p = put_be64(p, 0x0102030405060708ull);
  EXPECT_EQ(Bytes(buf, p), (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 1, 2, 3, 4, 5, 6, 7, 8}));
  p = put_amf_string(buf, "ab");
  EXPECT_EQ(Bytes(buf, p), (Bytes{0x00, 0x02, 'a', 'b'}));
  p = put_amf_double(buf, 1.0);
  EXPECT_EQ(Bytes(buf, p), (Bytes{0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
}

TEST(FlvTags, MetadataBodyIsByteExact) {
  const Bytes body = metadataBody(programmeMetadata(1920, 1080));
  // Strings are a 0x02 marker, a 2-byte length and the text, so 0x000D announces the 13 characters
  // of @setDataFrame. The 0x03 opens an object, whose keys carry a length but no marker.
  const Bytes head = {0x02, 0x00, 0x0D, '@', 's', 'e', 't', 'D', 'a', 't', 'a', 'F', 'r', 'a', 'm', 'e',
                      0x02, 0x00, 0x0A, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a', 0x03,
                      0x00, 0x09, 'c', 'o', 'p', 'y', 'r', 'i', 'g', 'h', 't',
                      0x02, 0x00, 0x07, 'z', 'a', 'r', 'k', 'e', 'n', 'o'};
  ASSERT_GT(body.size(), head.size());
  EXPECT_EQ(Bytes(body.begin(), body.begin() + long(head.size())), head);
  EXPECT_EQ(Bytes(body.end() - 3, body.end()), (Bytes{0x00, 0x00, 0x09}));
  struct Expect {
    const char* key;
    double value;
  };
  for (const Expect& e : {Expect{"width", 1920}, Expect{"height", 1080}, Expect{"framerate", 60},
                          Expect{"videocodecid", 7}, Expect{"audiosamplerate", 48000}, Expect{"audiosamplesize", 16},
                          Expect{"stereo", 1.0}, Expect{"audiocodecid", 10}}) {
    // Starts at a value that no entry expects, so a key that is not found fails the comparison
    // too.
    double v = -1;
    EXPECT_TRUE(findNumber(body, e.key, &v)) << e.key << " is an AMF0 number";
    EXPECT_EQ(v, e.value) << e.key;
  }
  // Fixed layout: 51 head bytes, 8 numbers with their keys, the object end.
  EXPECT_EQ(body.size(), 51u + (2 + 5 + 9) + (2 + 6 + 9) + (2 + 9 + 9) + (2 + 12 + 9) + (2 + 15 + 9) +
                             (2 + 15 + 9) + (2 + 6 + 9) + (2 + 12 + 9) + 3);
}

TEST(FlvTags, SequenceHeadersAreByteExact) {
  const uint8_t sps[] = {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9};
  const uint8_t pps[] = {0x68, 0xEB, 0xE3};
  Bytes out(64);
  out.resize(flv_avc_sequence_header(out.data(), out.size(), sps, sizeof sps, pps, sizeof pps));
  // After the 5 bytes of tag prefix comes the decoder configuration: version 1, then 64 00 28
  // copied from bytes 1 to 3 of the SPS. The low two bits of 0xFF mean 4-byte NAL lengths, and the
  // low five of 0xE1 mean one SPS. Each parameter set follows its own 2-byte length.
  EXPECT_EQ(out, (Bytes{0x17, 0x00, 0x00, 0x00, 0x00, 0x01, 0x64, 0x00, 0x28, 0xFF, 0xE1, 0x00, 0x06, 0x67, 0x64,
                        0x00, 0x28, 0xAC, 0xD9, 0x01, 0x00, 0x03, 0x68, 0xEB, 0xE3}));
  Bytes small(10);
  EXPECT_EQ(flv_avc_sequence_header(small.data(), small.size(), sps, sizeof sps, pps, sizeof pps), 0u);
  // The configuration takes SPS bytes 1 to 3, so an SPS of 3 bytes lacks the last of them.
  EXPECT_EQ(flv_avc_sequence_header(out.data(), 64, sps, 3, pps, sizeof pps), 0u) << "SPS too short for a profile";

  Bytes aac(4);
  ASSERT_EQ(flv_aac_sequence_header(aac.data(), aac.size()), 4u);
  // 0x1190 is binary 00010 0011 0010 000: object type 2 (AAC LC), rate index 3 (48 kHz) and 2
  // channels.
  EXPECT_EQ(aac, (Bytes{0xAF, 0x00, 0x11, 0x90}));
}

TEST(FlvTags, FrameBodiesAreByteExact) {
  const uint8_t payload[11] = {0x65, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Bytes out(64);
  const size_t n = flv_h264_frame_body(out.data(), out.size(), true, payload, sizeof payload);
  // 5 prefix bytes, a 4-byte NAL length and the 11 payload bytes make 20, which is also why a
  // buffer of 19 is refused below.
  ASSERT_EQ(n, 20u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), (Bytes{0x17, 0x01, 0, 0, 0, 0, 0, 0, 11}));
  EXPECT_EQ(flv_h264_frame_body(out.data(), out.size(), false, payload, sizeof payload), 20u);
  EXPECT_EQ(out[0], 0x27);
  EXPECT_EQ(flv_h264_frame_body(out.data(), 19, false, payload, sizeof payload), 0u) << "one byte short";

  const uint8_t frame[3] = {0x21, 0x10, 0x04};
  ASSERT_EQ(flv_aac_frame_body(out.data(), out.size(), frame, sizeof frame), 5u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0xAF, 0x01, 0x21, 0x10, 0x04}));
}

TEST(FlvTags, AnnexBUnitIsRepackedOneLengthPerNalUnit) {
  // SEI behind a four-byte code, two slices behind three-byte codes.
  const Bytes unit = {0, 0, 0, 1, 0x06, 0xAA, 0xBB, 0, 0, 1, 0x65, 0x11, 0x22, 0x33, 0, 0, 1, 0x65, 0x44};
  Bytes out(64);
  out.resize(flv_h264_avcc_body(out.data(), out.size(), true, unit.data(), uint32_t(unit.size())));
  // The start codes give way to 4-byte lengths of 3, 4 and 2, so the body takes 5 + 7 + 8 + 6 = 26
  // bytes and cannot fit the 20-byte buffer tried next.
  EXPECT_EQ(out, (Bytes{0x17, 0x01, 0, 0, 0, 0, 0, 0, 3, 0x06, 0xAA, 0xBB, 0, 0, 0, 4, 0x65, 0x11, 0x22, 0x33, 0, 0,
                        0, 2, 0x65, 0x44}));
  Bytes tiny(20);
  EXPECT_EQ(flv_h264_avcc_body(tiny.data(), tiny.size(), true, unit.data(), uint32_t(unit.size())), 0u);
  const Bytes no_code = {0x65, 0x11};
  EXPECT_EQ(flv_h264_avcc_body(out.data(), 64, true, no_code.data(), uint32_t(no_code.size())), 0u);
}

// ffprobe reads a file made of our tag bodies as H.264 at the clip's size and
// AAC 48 kHz stereo, and decodes every frame.
TEST(FlvTags, OutsideToolsReadTheBodiesAsFlv) {
  const MediaFixture& media = MediaFixture::get();
  ASSERT_FALSE(media.video_units.empty());
  ASSERT_FALSE(media.aac_frames.empty());
  Bytes sps, pps;
  // The clip carries its parameter sets inside the first access unit. The low five bits of a NAL
  // unit's first byte are its type, 7 for an SPS and 8 for a PPS.
  annexb_for_each_nal(media.video_units[0].data(), media.video_units[0].size(), [&](const uint8_t* nal, size_t len) {
    if ((nal[0] & 0x1F) == 7) sps.assign(nal, nal + len);
    if ((nal[0] & 0x1F) == 8) pps.assign(nal, nal + len);
    return true;
  });
  ASSERT_FALSE(sps.empty());
  ASSERT_FALSE(pps.empty());

  FlvFile flv;
  // One scratch buffer serves every body, because addTag copies the bytes before the next writer
  // overwrites them.
  Bytes body(1 << 20);
  size_t n = flv_metadata_body(body.data(), body.size(), programmeMetadata(media.width, media.height));
  flv.addTag(18, 0, body.data(), n);
  n = flv_avc_sequence_header(body.data(), body.size(), sps.data(), uint32_t(sps.size()), pps.data(),
                              uint32_t(pps.size()));
  flv.addTag(9, 0, body.data(), n);
  n = flv_aac_sequence_header(body.data(), body.size());
  flv.addTag(8, 0, body.data(), n);
  size_t a = 0;
  for (size_t v = 0; v < media.video_units.size(); ++v) {
    const uint32_t vt = uint32_t(v * 1000 / media.fps);
    // An AAC frame lasts 1024 samples at 48 per millisecond, so frames 1, 2 and 3 are stamped 21,
    // 42 and 64. Those due by the picture's stamp go in before it, which keeps stamps from falling
    // across the two tracks: at 30 fps picture 1 (33 ms) follows frame 1, and picture 2 (66 ms)
    // follows frames 2 and 3. Sound later than the last picture is left out.
    for (; a < media.aac_frames.size() && a * 1024 / 48 <= vt; ++a) {
      n = flv_aac_frame_body(body.data(), body.size(), media.aac_frames[a].data(), uint32_t(media.aac_frames[a].size()));
      flv.addTag(8, uint32_t(a * 1024 / 48), body.data(), n);
    }
    const Bytes& unit = media.video_units[v];
    n = flv_h264_avcc_body(body.data(), body.size(), media.video_key[v], unit.data(), uint32_t(unit.size()));
    ASSERT_GT(n, 0u);
    flv.addTag(9, vt, body.data(), n);
  }
  const std::string path = media.dir + "/tags.flv";
  flv.save(path);

  const std::string streams = command_output(
      "ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels -of csv=p=0 '" + path + "'");
  EXPECT_NE(streams.find("h264,320,240"), std::string::npos) << streams;
  EXPECT_NE(streams.find("aac,48000,2"), std::string::npos) << streams;
  const std::string frames =
      command_output("ffprobe -v error -select_streams v -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" +
                  path + "'");
  // Counts decoded frames, not packets, so a unit that was stored but cannot be decoded shows up
  // as a difference.
  EXPECT_EQ(std::stoul(frames), media.video_units.size());
}
