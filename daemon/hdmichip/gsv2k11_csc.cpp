/*
 * Builds the colour conversion coefficients at compile time and looks them up by a pair of
 * colorimetry codes. Pack chains the decoding of the input code to normalised R'G'B' with the
 * encoding to the output code, then turns the combined matrix and offsets into big-endian words.
 * FindCsc walks the finished table up to its 0, 0 entry and compares codes exactly, so callers
 * pass them in the form NormaliseColorimetry returns.
 */
#include "gsv2k11_csc.h"

#include <array>

namespace gsv2k11 {

namespace {

// out = m * in + o, on 8-bit code values or on normalised R'G'B' (0-1).
struct Affine {
  double m[3][3];
  double o[3];
};

struct Luma {
  double kr, kb;
};
constexpr Luma kBt601{0.299, 0.114}, kBt709{0.2126, 0.0722};

// Code values -> normalised R'G'B'.
constexpr Affine DecodeRgb(bool full) {
  const double s = full ? 1.0 / 255 : 1.0 / 219, o = full ? 0 : -16.0 / 219;
  return Affine{{{s, 0, 0}, {0, s, 0}, {0, 0, s}}, {o, o, o}};
}
constexpr Affine DecodeYcc(Luma k) {
  const double kg = 1 - k.kr - k.kb, y = 1.0 / 219, c = 1.0 / 224;
  const double rv = 2 * (1 - k.kr), bu = 2 * (1 - k.kb), gu = -bu * k.kb / kg, gv = -rv * k.kr / kg;
  Affine a{{{y, 0, rv * c}, {y, gu * c, gv * c}, {y, bu * c, 0}}, {0, 0, 0}};
  // Chosen so that black, Y 16 with both chroma values at 128, decodes to 0 in all three channels.
  for (int r = 0; r < 3; ++r) a.o[r] = -(16 * a.m[r][0] + 128 * a.m[r][1] + 128 * a.m[r][2]);
  return a;
}
// Normalised R'G'B' -> code values.
constexpr Affine EncodeRgb(bool full) {
  const double s = full ? 255 : 219, o = full ? 0 : 16;
  return Affine{{{s, 0, 0}, {0, s, 0}, {0, 0, s}}, {o, o, o}};
}
constexpr Affine EncodeYcc(Luma k) {
  const double kg = 1 - k.kr - k.kb, u = 224 / (2 * (1 - k.kb)), v = 224 / (2 * (1 - k.kr));
  return Affine{
      {{219 * k.kr, 219 * kg, 219 * k.kb}, {-u * k.kr, -u * kg, u * (1 - k.kb)}, {v * (1 - k.kr), -v * kg, -v * k.kb}},
      {16, 128, 128}};
}

// Codes other than 128, 64 and 71 fall through to BT.601; a new code needs its own case here and
// in Encode.
constexpr Affine Decode(uint8_t code) {
  return code == 128 ? DecodeRgb(true) : code == 64 ? DecodeRgb(false) : DecodeYcc(code == 71 ? kBt709 : kBt601);
}
constexpr Affine Encode(uint8_t code) {
  return code == 128 ? EncodeRgb(true) : code == 64 ? EncodeRgb(false) : EncodeYcc(code == 71 ? kBt709 : kBt601);
}

// d is applied first: the result is e.m * d.m * x + e.m * d.o + e.o.
constexpr Affine Compose(const Affine& e, const Affine& d) {
  Affine r{};
  for (int i = 0; i < 3; ++i) {
    r.o[i] = e.o[i];
    for (int j = 0; j < 3; ++j) {
      r.o[i] += e.m[i][j] * d.o[j];
      for (int k = 0; k < 3; ++k) r.m[i][j] += e.m[i][k] * d.m[k][j];
    }
  }
  return r;
}

// The int cast truncates toward zero, so negatives are rounded by magnitude: -2.6 gives -3.
constexpr int Round(double x) { return x >= 0 ? int(x + 0.5) : -int(-x + 0.5); }
constexpr double Abs(double x) { return x < 0 ? -x : x; }

constexpr CscEntry Pack(uint8_t in, uint8_t out) {
  const Affine a = Compose(Encode(out), Decode(in));
  double largest = 0;
  for (const auto& row : a.m)
    for (double v : row) largest = Abs(v) > largest ? Abs(v) : largest;
  // One scale is shared by all nine coefficients and grows until the largest fits. BT.709 to full
  // RGB peaks near 2.112: 8652, then 4326, then 2163 at scale 2.
  int scale = 0;
  while (scale < 3 && Round(largest * 4096 / (1 << scale)) > 4095) ++scale;
  CscEntry e{in, out, {}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      // Offsets are in eighths of a code value and do not follow the scale: 16 becomes 128.
      int v = c < 3 ? Round(a.m[r][c] * 4096 / (1 << scale)) : Round(a.o[r] * 8);
      v = v > 4095 ? 4095 : v < -4096 ? -4096 : v;
      uint16_t word = uint16_t(v & 0x1FFF);
      if (r == 0 && c == 0) word = uint16_t(word | scale << 13);
      e.bytes[(r * 4 + c) * 2] = uint8_t(word >> 8);
      e.bytes[(r * 4 + c) * 2 + 1] = uint8_t(word);
    }
  return e;
}

}  // namespace

// Holds each ordered pair of two different codes among 64, 67, 71 and 128; equal codes find
// nothing.
constexpr CscEntry kCscTable[] = {
    Pack(71, 128), Pack(67, 128), Pack(71, 64), Pack(67, 64),  Pack(128, 71), Pack(128, 67),      Pack(64, 71),
    Pack(64, 67),  Pack(67, 71),  Pack(71, 67), Pack(128, 64), Pack(64, 128), CscEntry{0, 0, {}},
};

const CscEntry* FindCsc(uint8_t in, uint8_t out) {
  for (const CscEntry* e = kCscTable; e->in || e->out; ++e)
    if (e->in == in && e->out == out) return e;
  return nullptr;
}

uint8_t NormaliseColorimetry(uint32_t code) {
  if (code == 0) return 128;
  if (code == 1 || code == 65) return 67;
  if (code == 2 || code == 66) return 71;
  return uint8_t(code);
}

}  // namespace gsv2k11
