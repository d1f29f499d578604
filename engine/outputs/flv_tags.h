// FLV tag bodies as RTMP carries them (and as an FLV file stores them behind
// its tag headers): AMF0 metadata, AVC and AAC sequence headers, H.264 and AAC
// frames. Builders write into a caller's buffer and do no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

// Big-endian and AMF0 writers: each writes at pos and returns the position
// after what it wrote.
uint8_t* put_byte(uint8_t* pos, uint8_t value);
uint8_t* put_be16(uint8_t* pos, uint16_t value);
uint8_t* put_be24(uint8_t* pos, uint32_t value);
uint8_t* put_be32(uint8_t* pos, uint32_t value);
uint8_t* put_be64(uint8_t* pos, uint64_t value);
uint8_t* put_amf_string(uint8_t* pos, const char* text);  // 16-bit length + characters (an object key)
uint8_t* put_amf_double(uint8_t* pos, double value);      // marker 0x00 + IEEE-754, big-endian
uint8_t* put_amf_bool(uint8_t* pos, bool value);          // marker 0x01 + one byte

// The programme stream as the metadata and sequence headers describe it.
struct _RTMPMetadata {
  uint32_t nWidth;
  uint32_t nHeight;
  uint32_t nFrameRate;
  uint32_t nSpsLen;
  uint8_t Sps[1024];  // without start code: Sps[0] is the NAL header
  uint32_t nPpsLen;
  uint8_t Pps[1024];
  uint32_t nAudioSampleRate;
  uint32_t nAudioSampleSize;
  uint32_t nAudioCodecId;
  uint32_t nAudioChannels;  // 1 = stereo
};

// Each returns the body size, or 0 when the body would not fit in capacity
// (or the input is unusable). Sizes the bodies need:
constexpr size_t kFlvVideoHeaderSize = 9;  // frame type/codec, packet type, composition time, NAL length
constexpr size_t kFlvAacHeaderSize = 2;

size_t flv_metadata_body(uint8_t* out, size_t capacity, const _RTMPMetadata& meta);
size_t flv_avc_sequence_header(uint8_t* out, size_t capacity, const uint8_t* sps, uint32_t sps_len,
                               const uint8_t* pps, uint32_t pps_len);
size_t flv_aac_sequence_header(uint8_t* out, size_t capacity);
// One H.264 frame: the payload goes behind one 32-bit length field.
size_t flv_h264_frame_body(uint8_t* out, size_t capacity, bool key, const uint8_t* payload, uint32_t size);
// One H.264 frame from an Annex-B access unit: every NAL unit behind its own
// 32-bit length (the AVC form strict servers and players expect).
size_t flv_h264_avcc_body(uint8_t* out, size_t capacity, bool key, const uint8_t* annexb, uint32_t size);
size_t flv_aac_frame_body(uint8_t* out, size_t capacity, const uint8_t* frame, uint32_t size);

// Walks the NAL units of an Annex-B buffer (three- or four-byte start codes).
// Calls visit(nal, length) for each unit, without its start code. Stops early
// when visit returns false.
template <typename Visit>
void annexb_for_each_nal(const uint8_t* data, size_t size, Visit visit);

// Implementation details of the walker.
size_t annexb_find_start(const uint8_t* data, size_t size, size_t from, size_t* code_len);

template <typename Visit>
void annexb_for_each_nal(const uint8_t* data, size_t size, Visit visit) {
  size_t code = 0;
  size_t pos = annexb_find_start(data, size, 0, &code);
  while (pos < size) {
    const size_t nal = pos + code;
    size_t next_code = 0;
    size_t next = annexb_find_start(data, size, nal, &next_code);
    if (nal < next && !visit(data + nal, next - nal)) return;
    pos = next;
    code = next_code;
  }
}
