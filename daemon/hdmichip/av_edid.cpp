/*
 * Builds a two-block EDID from a profile and finds data blocks in one. AvEdidBuildBase fills the
 * first 128 bytes and AvEdidBuildCea the second; AvEdidChecksums must run after both, since it
 * sums what they wrote. AvEdidFindBlock reads the same layout back, so it can locate the blocks
 * that AvEdidBuildCea lays down.
 */
#include "av_edid.h"

#include <cstring>

namespace {

const AvEdidProfile kBoardProfile = {
    "JVK",
    0x0100,
    1,
    8,
    28,
    121,
    68,
    120,
    0x0A,
    {0x23, 0xAD, 0xA4, 0x54, 0x4D, 0x99, 0x26, 0x0F, 0x47, 0x4A},
    {0x20, 0x00, 0x00},
    {{1152, 1, 75},
     {1280, 0, 60},
     {1280, 1, 60},
     {1280, 2, 60},
     {1440, 0, 60},
     {1440, 0, 75},
     {1680, 0, 60},
     {1600, 1, 60}},
    {{14850, 1920, 280, 88, 44, 1080, 45, 4, 5, 1872, 1053, 0x1E},
     {29700, 3840, 560, 176, 88, 2160, 90, 8, 10, 1872, 1053, 0x1E}},
    24,
    88,
    15,
    135,
    600,
    {0x01, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20},
    "ZARKENO    ",
    0xF0,
    2,
    {97, 96, 101, 102, 98, 99, 100, 93, 94, 95, 16, 31, 4, 19, 5, 20, 32, 33, 34, 3, 18, 7, 22},
    23,
    16,
    {{0x0F, 0x7F, 0x07}, {0x15, 0x7F, 0x50}, {0x3D, 0x07, 0xC0}, {0x57, 0x06, 0x03}, {0x5F, 0x7E, 0x00}},
    5,
    {0x5F, 0x00, 0x00},
    0x1000,
    0xB8,
    340,
    0x2F,
    1,
    {1, 2, 3, 4},
    4,
    1,
    600,
    0xC0,
    0xFF,
    {0x03, 0x00},
    {0x00, 0x01},
};

void put16le(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Sizes are split: the low eight bits get a byte of their own and the high bits share one. With
// 1920 active (0x780) and 280 blank (0x118), bytes 2 to 4 become 80, 18 and 71.
void detailedTiming(uint8_t* p, const AvEdidDetailedTiming& t) {
  put16le(p, t.pixelClock10kHz);
  p[2] = uint8_t(t.hActive);
  p[3] = uint8_t(t.hBlank);
  p[4] = uint8_t((t.hActive >> 8) << 4 | (t.hBlank >> 8 & 0x0F));
  p[5] = uint8_t(t.vActive);
  p[6] = uint8_t(t.vBlank);
  p[7] = uint8_t((t.vActive >> 8) << 4 | (t.vBlank >> 8 & 0x0F));
  p[8] = uint8_t(t.hFront);
  p[9] = uint8_t(t.hSync);
  p[10] = uint8_t((t.vFront & 0x0F) << 4 | (t.vSync & 0x0F));
  // Horizontal values keep ten bits and vertical ones six, so a vertical porch or sync above 63
  // lines would be cut.
  p[11] = uint8_t((t.hFront >> 8 & 3) << 6 | (t.hSync >> 8 & 3) << 4 | (t.vFront >> 4 & 3) << 2 | (t.vSync >> 4 & 3));
  p[12] = uint8_t(t.widthMm);
  p[13] = uint8_t(t.heightMm);
  p[14] = uint8_t((t.widthMm >> 8) << 4 | (t.heightMm >> 8 & 0x0F));
  p[15] = 0;
  p[16] = 0;
  p[17] = t.flags;
}

// A display descriptor: 00 00 00 tag 00, then 13 bytes.
uint8_t* descriptor(uint8_t* p, uint8_t tag) {
  p[0] = p[1] = p[2] = 0;
  p[3] = tag;
  p[4] = 0;
  return p + 5;
}

// Data block header: tag in bits 5-7, payload length in bits 0-4.
uint8_t* block(uint8_t*& p, uint8_t tag, uint8_t length) {
  *p++ = uint8_t(tag << 5 | (length & 0x1F));
  uint8_t* payload = p;
  // p is a reference, so the caller's cursor moves past the payload and the next call continues
  // right behind it. Payloads are limited to 31 bytes by the five-bit length.
  p += length;
  return payload;
}

}  // namespace

const AvEdidProfile& AvEdidBoardProfile(void) { return kBoardProfile; }

void AvEdidBuildBase(const AvEdidProfile& f, uint8_t edid[kAvEdidBytes]) {
  uint8_t* e = edid;
  static const uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  memcpy(e, kHeader, 8);
  // Each letter takes five bits with A as 1, and the high byte is stored first: ABC gives 0x0443.
  const uint16_t pnp = uint16_t(((f.manufacturer[0] - '@') & 0x1F) << 10 | ((f.manufacturer[1] - '@') & 0x1F) << 5 |
                                ((f.manufacturer[2] - '@') & 0x1F));
  e[8] = uint8_t(pnp >> 8);
  e[9] = uint8_t(pnp);
  put16le(e + 10, f.product);
  for (int i = 0; i < 4; ++i) e[12 + i] = uint8_t(f.serial >> (8 * i));
  e[16] = f.week;
  e[17] = f.year;
  e[18] = 1;
  e[19] = 3;
  e[20] = 0x80;  // digital input
  e[21] = f.widthCm;
  e[22] = f.heightCm;
  e[23] = f.gamma;
  e[24] = f.features;
  memcpy(e + 25, f.chromaticity, 10);
  memcpy(e + 35, f.established, 3);
  for (int i = 0; i < 8; ++i) {
    const AvEdidStandardTiming& s = f.standard[i];
    // 1280 pixels become 1280 / 8 - 31 = 129. The rate is stored as its distance from 60 Hz in six
    // bits, so 75 becomes 15 and rates below 60 do not fit.
    e[38 + 2 * i] = uint8_t(s.hActive / 8 - 31);
    e[39 + 2 * i] = uint8_t((s.aspect & 3) << 6 | ((s.hz - 60) & 0x3F));
  }
  detailedTiming(e + 54, f.timings[0]);
  detailedTiming(e + 72, f.timings[1]);
  uint8_t* r = descriptor(e + 90, 0xFD);
  r[0] = f.vMinHz;
  r[1] = f.vMaxHz;
  r[2] = f.hMinKHz;
  r[3] = f.hMaxKHz;
  r[4] = uint8_t(f.maxPixelMHz / 10);
  memcpy(r + 5, f.rangeTail, 8);
  uint8_t* n = descriptor(e + 108, 0xFC);
  memset(n, 0, 13);
  for (int i = 0; i < 13 && f.name[i]; ++i) n[i] = uint8_t(f.name[i]);
  e[126] = 1;  // one extension
  // Stays zero until AvEdidChecksums fills it.
  e[127] = 0;
}

void AvEdidBuildCea(const AvEdidProfile& f, uint8_t edid[kAvEdidBytes]) {
  uint8_t* e = edid + 128;
  // Bytes not written below, such as the tail of the 13-byte forum block, rely on this clearing.
  memset(e, 0, 128);
  e[0] = 0x02;
  e[1] = 0x03;
  e[3] = uint8_t(f.ceaFlags | (f.nativeFormats & 0x0F));
  uint8_t* p = e + 4;

  uint8_t* v = block(p, 2, f.vicCount);
  // The top bit marks the native format: 16 is written as 0x90 when it is nativeVic.
  for (int i = 0; i < f.vicCount; ++i) v[i] = uint8_t(f.vics[i] | (f.vics[i] == f.nativeVic ? 0x80 : 0));

  uint8_t* a = block(p, 1, uint8_t(3 * f.audioCount));
  for (int i = 0; i < f.audioCount; ++i) memcpy(a + 3 * i, f.audio[i], 3);

  memcpy(block(p, 4, 3), f.speakers, 3);

  // Ten fixed bytes come before the format list, so four formats make a payload of 14. The count
  // sits in the top three bits of h[9], which limits it to 7.
  uint8_t* h = block(p, 3, uint8_t(10 + f.hdmiVicCount));
  h[0] = 0x03, h[1] = 0x0C, h[2] = 0x00;
  h[3] = uint8_t(f.physicalAddress >> 8);
  h[4] = uint8_t(f.physicalAddress);
  h[5] = f.hdmiFlags;
  h[6] = uint8_t(f.hdmiMaxTmdsMHz / 5);
  h[7] = f.hdmiVideo;
  h[8] = uint8_t((f.imageSize & 3) << 3);
  h[9] = uint8_t(f.hdmiVicCount << 5);
  memcpy(h + 10, f.hdmiVics, f.hdmiVicCount);

  uint8_t* hf = block(p, 3, 13);
  hf[0] = 0xD8, hf[1] = 0x5D, hf[2] = 0xC4;
  hf[3] = f.forumVersion;
  hf[4] = uint8_t(f.forumMaxTmdsMHz / 5);
  hf[5] = f.forumFlags;

  // In tag 7 blocks the first payload byte is the kind that AvEdidFindBlock compares.
  uint8_t* vc = block(p, 7, 2);
  vc[0] = 0x00;
  vc[1] = f.videoCapability;
  uint8_t* cd = block(p, 7, 3);
  cd[0] = 0x05;
  memcpy(cd + 1, f.colorimetry, 2);
  uint8_t* hdr = block(p, 7, 3);
  hdr[0] = 0x06;
  memcpy(hdr + 1, f.hdrStatic, 2);

  // For the board profile the blocks end at offset 88, and the two 18-byte timings fill 88 to 123.
  // The blocks may end at 91 at the latest, or the timings would run into the checksum at 127.
  e[2] = uint8_t(p - e);  // detailed timings follow the data blocks
  detailedTiming(p, f.timings[0]);
  detailedTiming(p + 18, f.timings[1]);
}

void AvEdidChecksums(uint8_t edid[kAvEdidBytes]) {
  for (int b = 0; b < 2; ++b) {
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = uint8_t(sum + edid[128 * b + i]);
    // Makes the 128 bytes add up to 0 modulo 256: a sum of 0x30 gives 0xD0.
    edid[128 * b + 127] = uint8_t(-sum);
  }
}

// Returns the position in the high byte and the payload length in the low one: a block at 132 with
// 23 bytes gives 0x8417. Positions start at 132, so 0 can only mean not found. For tag 3, kind
// picks one of the two identifiers below; tags other than 3 and 7 ignore it.
uint16_t AvEdidFindBlock(const uint8_t edid[kAvEdidBytes], uint8_t tag, uint8_t kind) {
  if (edid[1] != 0xFF || edid[128] != 2) return 0;
  const int end = edid[130] >= 4 ? 128 + edid[130] : 132;  // data blocks end where detailed timings start
  for (int pos = 132; pos < end && pos <= 253;) {
    const uint8_t t = edid[pos] >> 5, length = edid[pos] & 0x1F;
    // A length that runs past byte 253 ends the search, which keeps the reads below inside the
    // block.
    if (pos + length > 253) return 0;
    if (t == tag) {
      bool match = true;
      if (tag == 3) {
        static const uint8_t kOui[2][3] = {{0x03, 0x0C, 0x00}, {0xD8, 0x5D, 0xC4}};
        match = kind < 2 && length >= 3 && memcmp(edid + pos + 1, kOui[kind], 3) == 0;
      } else if (tag == 7) {
        match = length >= 1 && edid[pos + 1] == kind;
      }
      if (match) return uint16_t(pos << 8 | length);
    }
    pos += 1 + length;
  }
  return 0;
}
