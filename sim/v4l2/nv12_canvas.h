// Flat-colour NV12 pictures for the simulated capture nodes: rectangles in
// painter's order turned once into row patterns (each output byte written
// once per frame, by row copies), then text drawn on top each frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Yuv {
  uint8_t y, u, v;
};
struct Rgb {
  uint8_t r, g, b;
};

// BT.601 limited range, the conversion the capture path assumes.
Yuv yuv_of(Rgb c);
constexpr Yuv kBlack{16, 128, 128};

struct PaintRect {
  int x, y, width, height;
  Yuv colour;
};

class Nv12Canvas {
 public:
  // Rectangles are clipped to the picture and their edges taken to even
  // pixels (chroma is shared by 2x2 pixels); later ones cover earlier ones.
  Nv12Canvas(int width, int height, Yuv background, const std::vector<PaintRect>& rects);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t frameBytes() const { return size_t(width_) * height_ * 3 / 2; }
  // Writes the whole frame (frameBytes() bytes).
  void paint(uint8_t* frame) const;

 private:
  struct Band {
    int y0, y1;  // even rows
    size_t row;  // offset of its luma row; its chroma row follows
  };
  int width_, height_;
  std::vector<Band> bands_;
  std::vector<uint8_t> rows_;
};

// Draws text (digits, capitals, space) of 5x7 glyphs scaled by `scale` with
// its top-left corner at x, y, in light grey; glyph pixels outside the
// picture are skipped. Unknown characters draw as blanks.
void nv12_draw_text(uint8_t* frame, int width, int height, int x, int y, int scale, const std::string& text);
// Width in pixels of text drawn at a scale.
int nv12_text_width(const std::string& text, int scale);
constexpr int kGlyphHeight = 7;

// Text on a flat background, drawn once and then stamped into frames by row
// copies. Its size is even, with one glyph column of background after the
// text (so that stamped digits space themselves).
class TextTile {
 public:
  TextTile(const std::string& text, int scale, Yuv background);
  // The rectangle x, y, width, height (even, inside the frame) of a picture.
  TextTile(const uint8_t* frame, int frame_width, int frame_height, int x, int y, int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Copies the tile with its top-left corner at x, y (even), cut to the frame.
  void stamp(uint8_t* frame, int frame_width, int frame_height, int x, int y) const;

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;  // NV12
};
