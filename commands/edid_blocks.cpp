/*
 * Builds two EDID tables byte by byte, one block for DVI and a base block plus a CEA extension for
 * HDMI. The helpers append to one growing byte array, so their call order fixes the offsets in the
 * table. closeBlock ends each block with its checksum and must come last. dviEdid and hdmiEdid
 * build their table on the first call and return the same array afterwards.
 */
#include "edid_blocks.h"

#include <cstdint>
#include <initializer_list>

namespace truvo {
namespace {

constexpr int kBlock = 128;

// Front porch and sync width are parts of the blanking, not additions to it. Horizontal values are
// pixels and vertical values lines.
struct Timing {
  int pixelClockKhz;
  int hActive, hBlank, hFront, hSync;
  int vActive, vBlank, vFront, vSync;
  int widthMm, heightMm;
  uint8_t flags;
};

// The totals are 1920 + 280 = 2200 pixels and 1080 + 45 = 1125 lines; at 148.5 MHz that makes 60
// frames per second.
const Timing k1080p{148500, 1920, 280, 88, 44, 1080, 45, 4, 5, 477, 268, 0x1E};

Timing withImageSize(Timing t, int widthMm, int heightMm) {
  t.widthMm = widthMm;
  t.heightMm = heightMm;
  return t;
}

// Masking to the low byte lets callers pass wider values, such as clock beside clock >> 8.
void put(QByteArray& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.append(char(b & 0xFF));
}

// 18-byte detailed timing descriptor.
void putTiming(QByteArray& out, const Timing& t) {
  const int clock = t.pixelClockKhz / 10;  // 10 kHz units
  // Low bytes come first and the upper bits share later bytes. For 1920 (0x780) and a blanking of
  // 280 (0x118) the bytes are 0x80, 0x18 and 0x71.
  put(out,
      {clock, clock >> 8, t.hActive, t.hBlank, (t.hActive >> 8) << 4 | (t.hBlank >> 8 & 0x0F), t.vActive, t.vBlank,
       (t.vActive >> 8) << 4 | (t.vBlank >> 8 & 0x0F), t.hFront, t.hSync, (t.vFront & 0x0F) << 4 | (t.vSync & 0x0F),
       (t.hFront >> 8 & 3) << 6 | (t.hSync >> 8 & 3) << 4 | (t.vFront >> 4 & 3) << 2 | (t.vSync >> 4 & 3), t.widthMm,
       t.heightMm, (t.widthMm >> 8) << 4 | (t.heightMm >> 8 & 0x0F), 0, 0, t.flags});
}

// Text descriptor (name 0xFC, serial text 0xFF): a line feed after the text,
// then spaces to 13 characters.
void putText(QByteArray& out, uint8_t tag, const char* text) {
  // The leading zeros, where a timing has its pixel clock, mark this as a display descriptor.
  put(out, {0, 0, 0, tag, 0});
  QByteArray field(text);
  // A text of exactly 13 characters fills the field and gets no line feed.
  if (field.size() < 13) field.append('\n');
  while (field.size() < 13) field.append(' ');
  out.append(field.left(13));
}

void putRangeLimits(QByteArray& out, int vMin, int vMax, int hMinKhz, int hMaxKhz, int maxClockMhz) {
  // The clock limit is stored in units of 10 MHz, so 170 becomes 17; the division drops a
  // remainder.
  put(out, {0, 0, 0, 0xFD, 0, vMin, vMax, hMinKhz, hMaxKhz, maxClockMhz / 10, 0, 0x0A});
  put(out, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
}

// Fills the block to 127 bytes and appends the checksum byte.
void closeBlock(QByteArray& out, int blockStart) {
  while (out.size() < blockStart + kBlock - 1) out.append(char(0));
  uint8_t sum = 0;
  // Starts at blockStart because each block must sum to 0 modulo 256 by itself. If the sum is
  // already 0, the cast turns 0x100 into 0.
  for (int i = blockStart; i < out.size(); ++i) sum = uint8_t(sum + uint8_t(out[i]));
  out.append(char(uint8_t(0x100 - sum)));
}

// The lists must hold 2, 4, 10 and 16 bytes, in member order, or the descriptors after them shift.
struct BaseFields {
  std::initializer_list<int> product;
  std::initializer_list<int> serial;
  int week, year;
  int widthCm, heightCm;
  int features;
  std::initializer_list<int> colour;
  std::initializer_list<int> standard;
  int extensions;
};

// Header to the standard timings (bytes 0-53).
void putBaseHeader(QByteArray& out, const BaseFields& f) {
  put(out, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  // Manufacturer ID: three letters of five bits each, 'A' = 1, big-endian.
  const int id = ('J' - '@') << 10 | ('V' - '@') << 5 | ('K' - '@');
  // The letters count 10, 22 and 11, which pack to 0x2ACB, sent as 0x2A, 0xCB.
  put(out, {id >> 8, id});
  put(out, f.product);
  put(out, f.serial);
  put(out, {f.week, f.year - 1990, 1, 3});
  put(out, {0x80, f.widthCm, f.heightCm, 220 - 100, f.features});  // digital input, gamma 2.2
  put(out, f.colour);
  put(out, {0x21, 0x08, 0x00});  // established timings
  put(out, f.standard);
}

QByteArray buildDvi() {
  QByteArray out;
  putBaseHeader(out, {{0x14, 0x13},
                      {0x37, 0x47, 0x44, 0x59},
                      30,
                      2010,
                      48,
                      27,
                      0x2A,
                      {0x12, 0xF1, 0xA7, 0x55, 0x4A, 0x9B, 0x25, 0x15, 0x50, 0x54},
                      {0xD1, 0x00, 0x81, 0x00, 0x81, 0x40, 0x81, 0x80, 0x95, 0x00, 0xE1, 0xC0, 0xA9, 0x40, 0xB3, 0x00},
                      0});
  putTiming(out, k1080p);
  putRangeLimits(out, 56, 75, 30, 81, 170);
  putText(out, 0xFC, "JVKDVI");
  putTiming(out, {85500, 1366, 426, 70, 143, 768, 30, 3, 3, 477, 268, 0x20});
  // 54 header bytes and four 18-byte descriptors make 126, so this count is byte 126 and the
  // checksum byte 127.
  out.append(char(0));  // no extension blocks
  closeBlock(out, 0);
  return out;
}

QByteArray buildHdmi() {
  QByteArray out;
  putBaseHeader(out, {{0x22, 0x38},
                      {0x01, 0x01, 0x01, 0x01},
                      7,
                      2009,
                      52,
                      29,
                      0x2E,
                      {0xEE, 0xD5, 0xA5, 0x55, 0x48, 0x9B, 0x26, 0x12, 0x50, 0x54},
                      {0xD1, 0x00, 0xB3, 0x00, 0xA9, 0x40, 0x95, 0x00, 0xE1, 0xC0, 0x81, 0x80, 0x90, 0x40, 0x81, 0x00},
                      1});
  putTiming(out, withImageSize(k1080p, 520, 290));
  putText(out, 0xFF, "R8W090701670");
  putRangeLimits(out, 50, 75, 15, 82, 180);
  putText(out, 0xFC, "JVKHDMI");
  out.append(char(1));  // one extension block
  closeBlock(out, 0);

  // CEA-861 extension, revision 3: underscan, basic audio, one native timing.
  QByteArray data;
  const std::initializer_list<int> video = {0x80 | 16, 5, 4, 3, 2, 7, 5, 15, 14, 31, 20, 30, 29, 19, 18, 17, 22, 1};
  // The top three bits hold the block type and the low five its length: 2 << 5 | 18 is 0x52.
  put(data, {2 << 5 | int(video.size())});
  put(data, video);
  put(data, {1 << 5 | 3, 1 << 3 | (2 - 1), 0x07, 0x07});  // LPCM, 2 channels, 32/44.1/48 kHz, 16/20/24 bits
  put(data, {4 << 5 | 3, 0x01, 0x00, 0x00});              // speakers: front left/right
  put(data, {3 << 5 | 5, 0x03, 0x0C, 0x00, 0x10, 0x00});  // HDMI vendor block, physical address 1.0.0.0
  const int start = out.size();
  // The third byte is the offset of the first timing: 4 + 33 = 37. Five timings bring the block to
  // 127 bytes, so another data byte would leave no room for the checksum.
  put(out, {0x02, 0x03, 4 + data.size(), 0xC1});
  out.append(data);
  putTiming(out, withImageSize(k1080p, 520, 290));
  putTiming(out, {137000, 2560, 160, 48, 32, 816, 24, 3, 10, 520, 290, 0x1A});
  putTiming(out, {74250, 1280, 370, 110, 40, 720, 30, 5, 5, 520, 290, 0x1E});
  putTiming(out, {148500, 1920, 720, 528, 44, 1080, 45, 4, 5, 520, 290, 0x1E});
  putTiming(out, {27000, 720, 138, 16, 62, 480, 45, 9, 6, 520, 290, 0x18});
  closeBlock(out, start);
  return out;
}

}  // namespace

const QByteArray& dviEdid() {
  // A local static is initialised once, even with concurrent first calls, and the returned
  // reference stays valid until the program ends.
  static const QByteArray edid = buildDvi();
  return edid;
}

const QByteArray& hdmiEdid() {
  static const QByteArray edid = buildHdmi();
  return edid;
}

}  // namespace truvo
