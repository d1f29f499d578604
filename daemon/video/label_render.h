// Rendering of multiview label texts into 1-bit bitmaps and their upload into
// a label window of the FPGA. Characters are laid out in character columns:
// a 16-pixel character fills two bytes of a row, an 8-pixel one byte; bit 0
// of a byte is the leftmost pixel, rows top first. Characters outside 32-126
// draw as spaces.
#pragma once
#include <cstdint>

// One piece of a label: at most 1024 bytes once every row is widened to whole
// 32-bit words, which is what one load of a label window takes.
struct LabelBitmap {
  static constexpr int kMaxBytes = 1024;
  int stride = 0;  // bytes a row before widening
  int rows = 0;
  uint8_t bytes[kMaxBytes];
};

constexpr int kLabelTextRows = 24;    // a line of 16 x 24 characters, glyph in rows 2-23
constexpr int kLabelFormatRows = 20;  // a line of 8 x 16 characters, glyph in rows 2-17
constexpr int kLabelMaxTitle = 15;    // titles and time texts are cut to this

// Bytes of a row widened to whole words.
constexpr int Label_WordStride(int stride) { return (stride + 3) / 4 * 4; }

// Renders the first `chars` characters of text (stopping early at a NUL) as
// one line of stride bytes a row, zero beyond the text. False, with nothing
// rendered, when the characters do not fit the stride or the piece exceeds
// 1024 bytes once widened.
bool Label_RenderText16(LabelBitmap& out, const char* text, int chars, int stride);
bool Label_RenderText8(LabelBitmap& out, const char* text, int chars, int stride);
// The 16-pixel text turned a quarter turn clockwise: 24 pixels wide (3 bytes
// a row), 16 rows a character, the first character on top.
bool Label_RenderTurned16(LabelBitmap& out, const char* text, int chars);
// A built-in 160 x 36 icon.
void Label_RenderIcon(LabelBitmap& out, const uint8_t* icon);

// How a window is written: its level set to 128 (titles, input and media
// labels), its style set (icons and captions), or, for the time texts that
// change every second, neither and without switching the window off first.
struct LabelPlacement {
  enum Kind : uint8_t { Level, Style, Ticking };
  Kind kind;
  int style;  // Style only
  int x, y, width, height;
};
// Switches the window off, writes position and size, level or style, then the
// pieces in order between setting and clearing the load bit, and switches the
// window on. Each piece's rows go out widened, one 32-bit word a write, the
// first byte in bits 0-7.
void Label_Write(int window, const LabelPlacement& at, const LabelBitmap* const* pieces, int count);
