/*
 * Turns short texts and icons into 1-bit bitmaps and streams them into a label window of the FPGA.
 * Each renderer first passes the caller's LabelBitmap through start, which checks the size and
 * clears it, and then copies or rotates built-in glyph bytes into it. Label_Write sends the
 * finished pieces in order as 32-bit words, so rendering touches no hardware and has to be done
 * before the write. Nothing is kept between calls.
 */
#include "label_render.h"

#include <cstring>

#include "fpga_regs.h"
#include "label_glyphs.h"

namespace {

constexpr int kGlyphTopRows = 2;  // blank rows above every glyph
constexpr int kFont16Rows = 22;   // rows of a 16 x 24 glyph that are drawn
constexpr int kFont8Rows = 16;
constexpr int kLabelLevel = 128;

// The cast keeps bytes above 127 from going negative where char is signed; they fall beyond 126
// and take glyph 0, the space.
int glyphIndex(char c) {
  const int code = static_cast<unsigned char>(c);
  return code < kLabelFirstChar || code > kLabelLastChar ? 0 : code - kLabelFirstChar;
}

int textLength(const char* text, int chars) {
  int n = 0;
  while (n < chars && text[n]) ++n;
  return n;
}

bool start(LabelBitmap& out, int rows, int stride) {
  // The limit counts widened rows although only stride bytes a row are stored: 24 rows of 42 bytes
  // widen to 44 and need 1056, so they are refused.
  if (stride <= 0 || rows * Label_WordStride(stride) > LabelBitmap::kMaxBytes) return false;
  out.stride = stride;
  out.rows = rows;
  std::memset(out.bytes, 0, size_t(rows * stride));
  return true;
}

}  // namespace

bool Label_RenderText16(LabelBitmap& out, const char* text, int chars, int stride) {
  const int n = textLength(text, chars);
  // The width test comes first, so a text that is too wide leaves the bitmap as it was.
  if (2 * n > stride || !start(out, kLabelTextRows, stride)) return false;
  for (int k = 0; k < n; ++k) {
    const uint8_t* glyph = kLabelFont16x24 + glyphIndex(text[k]) * kLabelFont16Bytes;
    for (int r = 0; r < kFont16Rows; ++r) {
      uint8_t* row = out.bytes + (kGlyphTopRows + r) * stride + 2 * k;
      row[0] = glyph[2 * r];
      row[1] = glyph[2 * r + 1];
    }
  }
  return true;
}

bool Label_RenderText8(LabelBitmap& out, const char* text, int chars, int stride) {
  const int n = textLength(text, chars);
  if (n > stride || !start(out, kLabelFormatRows, stride)) return false;
  for (int k = 0; k < n; ++k) {
    const uint8_t* glyph = kLabelFont8x16 + glyphIndex(text[k]) * kLabelFont8Bytes;
    for (int r = 0; r < kFont8Rows; ++r) out.bytes[(kGlyphTopRows + r) * stride + k] = glyph[r];
  }
  return true;
}

bool Label_RenderTurned16(LabelBitmap& out, const char* text, int chars) {
  const int n = textLength(text, chars);
  constexpr int kWidth = kLabelTextRows, kStride = kWidth / 8, kCharRows = 16;
  if (!start(out, n * kCharRows, kStride)) return false;
  // Pixel (x, y) of the upright line lands at (23 - y, x) of the turned one.
  for (int k = 0; k < n; ++k) {
    const uint8_t* glyph = kLabelFont16x24 + glyphIndex(text[k]) * kLabelFont16Bytes;
    for (int r = 0; r < kFont16Rows; ++r) {
      const int bits = glyph[2 * r] | glyph[2 * r + 1] << 8;
      // Glyph rows become columns counted from the right: r = 0 lies under two blank rows and
      // lands in column 21, which is bit 5 of byte 2.
      const int tx = kWidth - 1 - (kGlyphTopRows + r);
      for (int x = 0; x < kCharRows; ++x)
        if (bits >> x & 1) out.bytes[(k * kCharRows + x) * kStride + tx / 8] |= uint8_t(1 << (tx % 8));
    }
  }
  return true;
}

void Label_RenderIcon(LabelBitmap& out, const uint8_t* icon) {
  start(out, kLabelIconHeight, kLabelIconWidth / 8);
  std::memcpy(out.bytes, icon, kLabelIconBytes);
}

void Label_Write(int window, const LabelPlacement& at, const LabelBitmap* const* pieces, int count) {
  if (at.kind != LabelPlacement::Ticking) FPGA_SetLabelOn(window, false);
  FPGA_SetLabelRect(window, at.x, at.y, at.width, at.height);
  if (at.kind == LabelPlacement::Level) FPGA_SetLabelLevel(window, kLabelLevel);
  if (at.kind == LabelPlacement::Style) FPGA_SetLabelStyle(window, at.style);
  FPGA_SetLabelLoad(window, true);
  for (int p = 0; p < count; ++p) {
    const LabelBitmap& b = *pieces[p];
    const int words = Label_WordStride(b.stride) / 4;
    for (int r = 0; r < b.rows; ++r) {
      const uint8_t* row = b.bytes + r * b.stride;
      for (int w = 0; w < words; ++w) {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
          const int x = 4 * w + i;
          // Bytes past the stride stay zero, so a 3-byte row of turned text still goes out as one
          // whole word.
          if (x < b.stride) word |= uint32_t(row[x]) << (8 * i);
        }
        FPGA_WriteLabelData(window, word);
      }
    }
  }
  FPGA_SetLabelLoad(window, false);
  // A ticking text stays lit while it is rewritten and is switched on here only if it was off.
  if (at.kind != LabelPlacement::Ticking || !FPGA_IsLabelOn(window)) FPGA_SetLabelOn(window, true);
}
