// Built-in glyph tables of the multiview labels, generated at build time from
// the Terminus bitmap fonts (fonts/make_glyph_tables.py). Characters 32-126;
// bit 0 of every byte is the leftmost pixel, rows top first.
#pragma once
#include <cstdint>

constexpr int kLabelFirstChar = 32, kLabelLastChar = 126;
constexpr int kLabelGlyphs = kLabelLastChar - kLabelFirstChar + 1;

// 16 x 24: 24 rows of 16 bits, low byte first; the font's 22 lines in rows
// 0-21. Glyph of character c at (c - 32) x 48.
constexpr int kLabelFont16Bytes = 48;
extern const uint8_t kLabelFont16x24[kLabelGlyphs * kLabelFont16Bytes];
// 8 x 16: one byte a row. Glyph of character c at (c - 32) x 16.
constexpr int kLabelFont8Bytes = 16;
extern const uint8_t kLabelFont8x16[kLabelGlyphs * kLabelFont8Bytes];

// Time indicator icons, 160 x 36, 20 bytes a row: REC and ON AIR.
constexpr int kLabelIconWidth = 160, kLabelIconHeight = 36;
constexpr int kLabelIconBytes = kLabelIconWidth / 8 * kLabelIconHeight;
extern const uint8_t kLabelIconRec[kLabelIconBytes];
extern const uint8_t kLabelIconOnAir[kLabelIconBytes];
// Top-left pixel of each icon's lettering (for checking what it reads).
struct LabelIconLettering {
  int x, y;
};
extern const LabelIconLettering kLabelIconRecLettering;
extern const LabelIconLettering kLabelIconOnAirLettering;
