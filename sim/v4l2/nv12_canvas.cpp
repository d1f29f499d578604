/*
 * Builds NV12 pictures out of prepared rows. The canvas constructor cuts the height into bands
 * within which all rows are alike and keeps one luma and one chroma row for each, so that paint is
 * nothing but row copies. Text goes on afterwards, straight into the finished frame, or through a
 * tile that holds its own small NV12 picture, drawn or cut out once and stamped as often as
 * needed. Rectangle edges and tile positions have to be even, because a chroma pair serves two
 * columns and two rows.
 */
#include "nv12_canvas.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kTextLuma = 220;
constexpr int kGlyphWidth = 5, kAdvance = 6;

struct Glyph {
  char c;
  uint8_t rows[kGlyphHeight];  // bit 4 is the leftmost pixel
};

constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};

// Returns null for a character without a bitmap, the space among them; the text drawing then
// leaves that character's cell empty.
const Glyph* glyphOf(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

uint8_t clampByte(int v) { return uint8_t(std::min(255, std::max(0, v))); }

int even(int v) { return v & ~1; }

}  // namespace

// White gives luma ((220 * 255 + 128) >> 8) + 16 = 235 and black gives 16. For a grey the chroma
// weights cancel out, leaving 128.
Yuv yuv_of(Rgb c) {
  const int r = c.r, g = c.g, b = c.b;
  return Yuv{clampByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
             clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
             clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

Nv12Canvas::Nv12Canvas(int width, int height, Yuv background, const std::vector<PaintRect>& rects)
    : width_(even(std::max(2, width))), height_(even(std::max(2, height))) {
  struct Clipped {
    int x0, y0, x1, y1;
    Yuv colour;
  };
  std::vector<Clipped> clipped;
  // Every rectangle edge becomes a band border: one rectangle from row 180 to 360 in a 720-row
  // picture gives the bands 0-180, 180-360 and 360-720.
  std::vector<int> edges{0, height_};
  for (const PaintRect& r : rects) {
    const Clipped c{even(std::max(0, r.x)), even(std::max(0, r.y)), even(std::min(width_, r.x + r.width)),
                    even(std::min(height_, r.y + r.height)), r.colour};
    // Empty, or wholly outside the picture once clipped.
    if (c.x1 <= c.x0 || c.y1 <= c.y0) continue;
    clipped.push_back(c);
    edges.push_back(c.y0);
    edges.push_back(c.y1);
  }
  std::sort(edges.begin(), edges.end());
  // Rectangles that share an edge would otherwise make bands of no height.
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  // Holds pointers into clipped, which must not grow from here on.
  std::vector<const Yuv*> pixel(static_cast<size_t>(width_));
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const int y0 = edges[e], y1 = edges[e + 1];
    std::fill(pixel.begin(), pixel.end(), &background);
    // No rectangle ends inside a band, so it spans the band or misses it. Filling in list order
    // lets later ones win.
    for (const Clipped& c : clipped)
      if (c.y0 <= y0 && c.y1 >= y1) std::fill(pixel.begin() + c.x0, pixel.begin() + c.x1, &c.colour);
    const size_t row = rows_.size();
    rows_.resize(row + 2 * size_t(width_));
    // Taken after the resize, which may move the storage; for the same reason a band keeps an
    // offset and not a pointer.
    uint8_t* luma = &rows_[row];
    uint8_t* chroma = luma + width_;
    for (int x = 0; x < width_; ++x) luma[x] = pixel[size_t(x)]->y;
    // Even edges give both pixels of a pair the same colour, so the left one speaks for both.
    for (int x = 0; x < width_; x += 2) {
      chroma[x] = pixel[size_t(x)]->u;
      chroma[x + 1] = pixel[size_t(x)]->v;
    }
    bands_.push_back(Band{y0, y1, row});
  }
}

void Nv12Canvas::paint(uint8_t* frame) const {
  const size_t w = size_t(width_);
  uint8_t* chroma_plane = frame + w * size_t(height_);
  for (const Band& b : bands_) {
    const uint8_t* luma = &rows_[b.row];
    const uint8_t* chroma = luma + w;
    for (int y = b.y0; y < b.y1; ++y) memcpy(frame + size_t(y) * w, luma, w);
    // Band borders are even, so halving them loses no chroma row.
    for (int y = b.y0 / 2; y < b.y1 / 2; ++y) memcpy(chroma_plane + size_t(y) * w, chroma, w);
  }
}

// The blank column after the last glyph is not counted: three characters at scale 2 are (3 * 6 -
// 1) * 2 = 34 pixels wide.
int nv12_text_width(const std::string& text, int scale) {
  return text.empty() ? 0 : (int(text.size()) * kAdvance - 1) * scale;
}

// Each glyph row is drawn as runs of lit pixels, a row of bytes at a time.
void nv12_draw_text(uint8_t* frame, int width, int height, int x, int y, int scale, const std::string& text) {
  uint8_t* chroma_plane = frame + size_t(width) * size_t(height);
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = glyphOf(text[i]);
    if (!g) continue;
    const int gx = x + int(i) * kAdvance * scale;
    for (int row = 0; row < kGlyphHeight; ++row) {
      const uint8_t bits = g->rows[row];
      for (int col = 0; col < kGlyphWidth;) {
        // Row bits 0x13 (10011) give two runs, column 0 and columns 3 to 4.
        if (!(bits & (0x10 >> col))) {
          ++col;
          continue;
        }
        int end = col;
        while (end < kGlyphWidth && (bits & (0x10 >> end))) ++end;
        const int x0 = std::max(0, gx + col * scale), x1 = std::min(width, gx + end * scale);
        // Must move on before the continue below, or a run outside the picture would be looked at
        // for ever.
        col = end;
        if (x1 <= x0) continue;
        // Widened to whole chroma pairs: a run over pixels 5 to 7 greys the bytes 4 to 7.
        const int c0 = x0 & ~1, c1 = std::min(width, (x1 + 1) & ~1);
        for (int py = std::max(0, y + row * scale); py < std::min(height, y + (row + 1) * scale); ++py) {
          memset(frame + size_t(py) * size_t(width) + size_t(x0), kTextLuma, size_t(x1 - x0));
          // Grey whatever lies under it.
          memset(chroma_plane + size_t(py / 2) * size_t(width) + size_t(c0), 128, size_t(c1 - c0));
        }
      }
    }
  }
}

// The extra 1 makes even() round up: one character at scale 3 is 15 + 3 + 1 = 19, so 18 wide, and
// 7 * 3 + 1 = 22 high.
TextTile::TextTile(const std::string& text, int scale, Yuv background)
    : width_(even(nv12_text_width(text, scale) + scale + 1)), height_(even(kGlyphHeight * scale + 1)) {
  pixels_.resize(size_t(width_) * height_ * 3 / 2);
  const size_t luma = size_t(width_) * height_;
  memset(pixels_.data(), background.y, luma);
  for (size_t i = luma; i < pixels_.size(); i += 2) {
    pixels_[i] = background.u;
    pixels_[i + 1] = background.v;
  }
  nv12_draw_text(pixels_.data(), width_, height_, 0, 0, scale, text);
}

TextTile::TextTile(const uint8_t* frame, int frame_width, int frame_height, int x, int y, int width, int height)
    : width_(width), height_(height) {
  pixels_.resize(size_t(width_) * height_ * 3 / 2);
  const size_t fw = size_t(frame_width), tw = size_t(width_);
  const uint8_t* frame_chroma = frame + fw * size_t(frame_height);
  uint8_t* tile_chroma = pixels_.data() + tw * size_t(height_);
  for (int r = 0; r < height_; ++r) {
    memcpy(pixels_.data() + size_t(r) * tw, frame + size_t(y + r) * fw + size_t(x), tw);
    // One chroma row serves two luma rows, so it is copied on even rows only; this lines up with
    // the frame because y is even.
    if (!(r & 1)) memcpy(tile_chroma + size_t(r / 2) * tw, frame_chroma + size_t((y + r) / 2) * fw + size_t(x), tw);
  }
}

void TextTile::stamp(uint8_t* frame, int frame_width, int frame_height, int x, int y) const {
  const int x0 = std::max(0, x), x1 = std::min(frame_width, x + width_);
  if (x1 <= x0 || x0 != x) return;  // partly left of the picture: not drawn
  const size_t fw = size_t(frame_width), tw = size_t(width_), n = size_t(x1 - x0);
  const uint8_t* tile_chroma = pixels_.data() + tw * size_t(height_);
  uint8_t* frame_chroma = frame + fw * size_t(frame_height);
  for (int r = 0; r < height_ && y + r < frame_height; ++r) {
    // Rows above the picture are passed over, while the rest of the tile is still copied.
    if (y + r < 0) continue;
    memcpy(frame + size_t(y + r) * fw + size_t(x), pixels_.data() + size_t(r) * tw, n);
    if (!(r & 1)) memcpy(frame_chroma + size_t((y + r) / 2) * fw + size_t(x), tile_chroma + size_t(r / 2) * tw, n);
  }
}
