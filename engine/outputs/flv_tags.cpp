/*
 * Serialises FLV tag bodies into a buffer the caller owns. The small put writers store big-endian
 * bytes and return the advanced position, so a builder threads one pointer through them and gets
 * the body size as that pointer minus the start. The writers check no bounds: a builder must
 * compare its size with the capacity before it calls them, and it returns 0 when it refuses.
 * Nothing is kept between calls.
 */
#include "flv_tags.h"

#include <cstring>

uint8_t* put_byte(uint8_t* pos, uint8_t value) {
  *pos = value;
  return pos + 1;
}

uint8_t* put_be16(uint8_t* pos, uint16_t value) {
  pos[0] = uint8_t(value >> 8);
  pos[1] = uint8_t(value);
  return pos + 2;
}

// Keeps the low 24 bits: 0x01020304 is stored as 02 03 04.
uint8_t* put_be24(uint8_t* pos, uint32_t value) {
  pos[0] = uint8_t(value >> 16);
  pos[1] = uint8_t(value >> 8);
  pos[2] = uint8_t(value);
  return pos + 3;
}

uint8_t* put_be32(uint8_t* pos, uint32_t value) {
  pos[0] = uint8_t(value >> 24);
  pos[1] = uint8_t(value >> 16);
  pos[2] = uint8_t(value >> 8);
  pos[3] = uint8_t(value);
  return pos + 4;
}

uint8_t* put_be64(uint8_t* pos, uint64_t value) {
  pos = put_be32(pos, uint32_t(value >> 32));
  return put_be32(pos, uint32_t(value));
}

// Writes no terminator, and the length field is 16 bits wide, so text must stay below 65536
// characters for the prefix to match what is copied.
uint8_t* put_amf_string(uint8_t* pos, const char* text) {
  const size_t len = strlen(text);
  pos = put_be16(pos, uint16_t(len));
  memcpy(pos, text, len);
  return pos + len;
}

uint8_t* put_amf_double(uint8_t* pos, double value) {
  uint64_t bits;
  // Copying the bytes gives the bit pattern without breaking aliasing rules; put_be64 then fixes
  // the byte order whatever the host's is.
  memcpy(&bits, &value, sizeof bits);
  pos = put_byte(pos, 0x00);  // AMF0 number
  return put_be64(pos, bits);
}

uint8_t* put_amf_bool(uint8_t* pos, bool value) {
  pos = put_byte(pos, 0x01);  // AMF0 boolean
  return put_byte(pos, value ? 1 : 0);
}

namespace {

uint8_t* put_amf_string_value(uint8_t* pos, const char* text) {
  pos = put_byte(pos, 0x02);  // AMF0 string
  return put_amf_string(pos, text);
}

uint8_t* put_amf_number_property(uint8_t* pos, const char* key, double value) {
  pos = put_amf_string(pos, key);
  return put_amf_double(pos, value);
}

}  // namespace

size_t flv_metadata_body(uint8_t* out, size_t capacity, const _RTMPMetadata& meta) {
  // Largest possible body is small and fixed; refuse buffers below it.
  constexpr size_t kMaxMetadata = 256;
  if (capacity < kMaxMetadata) return 0;
  uint8_t* p = out;
  p = put_amf_string_value(p, "@setDataFrame");
  p = put_amf_string_value(p, "onMetaData");
  p = put_byte(p, 0x03);  // AMF0 object
  p = put_amf_string(p, "copyright");
  p = put_amf_string_value(p, "zarkeno");
  p = put_amf_number_property(p, "width", meta.nWidth);
  p = put_amf_number_property(p, "height", meta.nHeight);
  p = put_amf_number_property(p, "framerate", meta.nFrameRate);
  p = put_amf_number_property(p, "videocodecid", 7);
  p = put_amf_number_property(p, "audiosamplerate", meta.nAudioSampleRate);
  p = put_amf_number_property(p, "audiosamplesize", meta.nAudioSampleSize);
  // A number, not an AMF0 boolean: what the device has always sent.
  p = put_amf_number_property(p, "stereo", meta.nAudioChannels);
  p = put_amf_number_property(p, "audiocodecid", meta.nAudioCodecId);
  p = put_be16(p, 0);     // empty key
  p = put_byte(p, 0x09);  // object end
  return size_t(p - out);
}

size_t flv_avc_sequence_header(uint8_t* out, size_t capacity, const uint8_t* sps, uint32_t sps_len,
                               const uint8_t* pps, uint32_t pps_len) {
  // At least four SPS bytes are needed because sps[1] to sps[3] are read below; the upper limits
  // come from the 16-bit length fields.
  if (!sps || sps_len < 4 || sps_len > 0xFFFF || pps_len > 0xFFFF || (pps_len && !pps)) return 0;
  // The terms follow the writing order: tag header, configuration up to the SPS count, SPS length
  // and bytes, PPS count, PPS length and bytes. A 20-byte SPS with a 4-byte PPS gives 40.
  const size_t size = 5 + 6 + 2 + size_t(sps_len) + 1 + 2 + pps_len;
  if (size > capacity) return 0;
  uint8_t* p = out;
  p = put_byte(p, 0x17);  // key frame, AVC
  p = put_byte(p, 0x00);  // sequence header
  p = put_be24(p, 0);     // composition time
  p = put_byte(p, 0x01);  // configuration version
  p = put_byte(p, sps[1]);  // profile
  p = put_byte(p, sps[2]);  // compatibility
  p = put_byte(p, sps[3]);  // level
  p = put_byte(p, 0xFF);    // 4-byte NAL lengths
  p = put_byte(p, 0xE1);    // one SPS
  p = put_be16(p, uint16_t(sps_len));
  memcpy(p, sps, sps_len);
  p += sps_len;
  p = put_byte(p, 0x01);  // one PPS
  p = put_be16(p, uint16_t(pps_len));
  // A null pps is accepted when its length is 0, and memcpy must not be given one.
  if (pps_len) memcpy(p, pps, pps_len);
  p += pps_len;
  return size_t(p - out);
}

size_t flv_aac_sequence_header(uint8_t* out, size_t capacity) {
  if (capacity < 4) return 0;
  // AAC, 44 kHz flag, 16 bit, stereo; AudioSpecificConfig: AAC-LC, 48000 Hz, 2 channels.
  static const uint8_t kHeader[4] = {0xAF, 0x00, 0x11, 0x90};
  memcpy(out, kHeader, sizeof kHeader);
  return sizeof kHeader;
}

size_t flv_h264_frame_body(uint8_t* out, size_t capacity, bool key, const uint8_t* payload, uint32_t size) {
  if (!payload || size_t(size) + kFlvVideoHeaderSize > capacity) return 0;
  uint8_t* p = out;
  p = put_byte(p, key ? 0x17 : 0x27);
  p = put_byte(p, 0x01);  // NAL units
  p = put_be24(p, 0);     // composition time
  p = put_be32(p, size);
  memcpy(p, payload, size);
  return kFlvVideoHeaderSize + size;
}

// Each start code is replaced by a four-byte length, so the body can outgrow the input when
// three-byte codes are used. The final size is known only after the walk, hence the check per
// unit; after a 0 return, out may already hold part of a body.
size_t flv_h264_avcc_body(uint8_t* out, size_t capacity, bool key, const uint8_t* annexb, uint32_t size) {
  if (!annexb || capacity < 5) return 0;
  uint8_t* p = out;
  p = put_byte(p, key ? 0x17 : 0x27);
  p = put_byte(p, 0x01);
  p = put_be24(p, 0);
  const uint8_t* end = out + capacity;
  bool fits = true;
  annexb_for_each_nal(annexb, size, [&](const uint8_t* nal, size_t len) {
    // p never passes end, so the difference cannot wrap when converted to size_t.
    if (size_t(end - p) < 4 + len) {
      fits = false;
      return false;
    }
    p = put_be32(p, uint32_t(len));
    memcpy(p, nal, len);
    p += len;
    return true;
  });
  // p still behind the five header bytes means no NAL unit was found, and a body with a header
  // alone is refused.
  if (!fits || p == out + 5) return 0;
  return size_t(p - out);
}

size_t flv_aac_frame_body(uint8_t* out, size_t capacity, const uint8_t* frame, uint32_t size) {
  if (!frame || size_t(size) + kFlvAacHeaderSize > capacity) return 0;
  out[0] = 0xAF;
  out[1] = 0x01;  // raw AAC frame
  memcpy(out + 2, frame, size);
  return kFlvAacHeaderSize + size;
}

// Returns the offset of the first start code at or after from and its length, or size with length
// 0. For 00 00 00 01 65 the 01 is hit at index 3, start is 1, and the zero at index 0 turns the
// result into offset 0, length 4.
size_t annexb_find_start(const uint8_t* data, size_t size, size_t from, size_t* code_len) {
  // Look for the 01 of 00 00 01 with memchr: in coded slices it is rare, so
  // most of the buffer is skipped at memchr's speed.
  size_t i = from + 2;
  while (i < size) {
    const void* hit = memchr(data + i, 1, size - i);
    if (!hit) break;
    i = size_t(static_cast<const uint8_t*>(hit) - data);
    // i is at least from + 2, so both look-backs stay inside the range being searched.
    if (data[i - 1] == 0 && data[i - 2] == 0) {
      const size_t start = i - 2;
      // A zero byte in front makes it a four-byte code.
      if (start > from && data[start - 1] == 0) {
        *code_len = 4;
        return start - 1;
      }
      *code_len = 3;
      return start;
    }
    // This 01 ended no start code; the next search begins behind it, or memchr would find it
    // again.
    ++i;
  }
  *code_len = 0;
  return size;
}
