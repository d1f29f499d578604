/*
 * Paints label windows into an NV12 frame in place. A window's rectangle is scaled from multiview
 * coordinates to the frame, taken to even pixels and clipped, then walked in 2x2 blocks so that
 * the luma of four pixels and the chroma pair they share are settled together. Windows are handled
 * in list order, so where two overlap the later one works on what the earlier one left.
 */
#include "label_overlay.h"

#include <algorithm>

namespace {

// Ordinary text, the audio captions, the programme title and a running
// indicator's icon, a standing icon and a running time, a standing time,
// then three spare colours.
constexpr Rgb kStyleColours[8] = {
    {235, 235, 235}, {235, 200, 60}, {225, 30, 30}, {200, 200, 200},
    {110, 110, 110}, {60, 200, 80},  {50, 190, 220}, {70, 90, 230},
};

int evenDown(int v) { return v & ~1; }
int evenUp(int v) { return (v + 1) & ~1; }

// Whether any of the label's pixels under the frame pixel px, py is set.
bool covered(const FpgaLabel& l, int px, int py, int width, int height) {
  // A frame pixel stands for the label columns from sx0 up to sx1: at width 1280 with l.x 0, px 1
  // covers columns 1 and 2 (1 * 1920 / 1280 = 1, 2 * 1920 / 1280 = 3).
  const int sx0 = px * kFpgaMultiviewWidth / width - l.x, sx1 = (px + 1) * kFpgaMultiviewWidth / width - l.x;
  const int sy0 = py * kFpgaMultiviewHeight / height - l.y, sy1 = (py + 1) * kFpgaMultiviewHeight / height - l.y;
  // In a frame larger than the multiview both ends can be equal; the max still tests one label
  // pixel.
  for (int sy = sy0; sy < std::max(sy1, sy0 + 1); ++sy)
    for (int sx = sx0; sx < std::max(sx1, sx0 + 1); ++sx)
      if (l.pixel(sx, sy)) return true;
  return false;
}

// Moves v towards centre: luma 235 at level 128 gives 16 + 219 * 128 / 256 = 125; level 256 gives
// the centre itself.
uint8_t darken(uint8_t v, int centre, int level) { return uint8_t(centre + (v - centre) * (256 - level) / 256); }

void drawLabel(uint8_t* frame, int width, int height, const FpgaLabel& l, const PaintRect& r) {
  const Yuv colour = yuv_of(sim_label_colour(l.style));
  uint8_t* chroma = frame + size_t(width) * size_t(height);
  for (int y = r.y; y < r.y + r.height; y += 2) {
    for (int x = r.x; x < r.x + r.width; x += 2) {
      bool any = false;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          uint8_t& luma = frame[size_t(y + dy) * size_t(width) + size_t(x + dx)];
          if (covered(l, x + dx, y + dy, width, height)) {
            luma = colour.y;
            any = true;
          } else if (l.level > 0) {
            luma = darken(luma, 16, l.level);
          }
        }
      }
      uint8_t* uv = chroma + size_t(y / 2) * size_t(width) + size_t(x);
      // One set pixel of the four is enough to colour the block's chroma.
      if (any) {
        uv[0] = colour.u;
        uv[1] = colour.v;
      } else if (l.level > 0) {
        uv[0] = darken(uv[0], 128, l.level);
        uv[1] = darken(uv[1], 128, l.level);
      }
    }
  }
}

}  // namespace

Rgb sim_label_colour(int style) { return kStyleColours[style & 7]; }

std::vector<PaintRect> sim_draw_labels(uint8_t* frame, int width, int height, const std::vector<FpgaLabel>& labels) {
  std::vector<PaintRect> drawn;
  for (const FpgaLabel& l : labels) {
    const int x0 = std::max(0, evenDown(l.x * width / kFpgaMultiviewWidth));
    const int y0 = std::max(0, evenDown(l.y * height / kFpgaMultiviewHeight));
    const int x1 = std::min(evenDown(width), evenUp((l.x + l.width) * width / kFpgaMultiviewWidth));
    const int y1 = std::min(evenDown(height), evenUp((l.y + l.height) * height / kFpgaMultiviewHeight));
    if (x1 <= x0 || y1 <= y0) continue;
    const PaintRect r{x0, y0, x1 - x0, y1 - y0, yuv_of(sim_label_colour(l.style))};
    drawLabel(frame, width, height, l, r);
    drawn.push_back(r);
  }
  return drawn;
}
