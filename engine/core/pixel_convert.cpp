// Pixel converters between packed, semi-planar and planar YUV layouts.
#include <libyuv.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "picture_codecs.h"

// Band colours for genRGB24Data, with red in bits 16 to 23, green in bits 8 to 15 and blue in the
// low byte: 0xFFA500 is stored as the bytes FF, A5, 00.
uint32_t rainbowColors[7] = {0xFF0000, 0xFFA500, 0xFFFF00, 0x00FF00, 0x007FFF, 0x0000FF, 0x8B00FF};

// Each chroma row serves two picture rows, so rows 4 and 5 both read chroma row 2. yuyv takes
// width * height * 2 bytes and must not overlap nv12, which is still being read while rows are
// written.
int NV12_to_YUYV(int width, int height, const uint8_t* nv12, uint8_t* yuyv) {
  const uint8_t* uv = nv12 + size_t(width) * height;
  for (int y = 0; y < height; ++y) {
    const uint8_t* luma = nv12 + size_t(y) * width;
    const uint8_t* pairs = uv + size_t(y / 2) * width;
    uint8_t* out = yuyv + size_t(y) * width * 2;
    // Works in whole groups of four pixels, eight bytes out, so width must be a multiple of 4 for
    // a row to be filled to its end.
    for (int x = 0; x + 3 < width; x += 4) {
      const uint8_t o[8] = {luma[x],     pairs[x],     luma[x + 1], pairs[x + 1],
                            luma[x + 2], pairs[x + 2], luma[x + 3], pairs[x + 3]};
      memcpy(out + size_t(x) * 2, o, 8);
    }
  }
  return height;
}

int raw16_to_raw8(int width, int height, const uint8_t* src, uint8_t* dst) {
  const int n = width * height / 2;
  for (int i = 0; i < n; ++i) {
    const uint8_t* s = src + size_t(i) * 8;
    const uint8_t* t = s + 4;
    uint8_t* d = dst + size_t(i) * 4;
    d[0] = s[0] | s[1];
    d[1] = s[1] | s[2];
    d[2] = t[0] | t[1];
    d[3] = t[1] | t[2];
  }
  return n;
}

// Bands are 100 rows high and the colours start again after seven: row 250 takes entry 2, row 700
// entry 0. rgb must hold rows * width * 3 bytes, as rows follow each other without padding.
int genRGB24Data(uint8_t* rgb, int rows, int width) {
  for (int y = 0; y < rows; ++y) {
    const uint32_t c = rainbowColors[(y / 100) % 7];
    uint8_t* p = rgb + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
  }
  return rows;
}

int libyuv_cvtcolor_uyvy_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst) {
  if (!src || !dst || width <= 0 || height <= 0) return 0;
  // The packed source has two bytes a pixel, hence its stride of width * 2. The UV plane starts
  // right after the luma and also has stride width, since one two-byte pair covers two columns.
  return libyuv::UYVYToNV12(src, width * 2, dst, width, dst + size_t(width) * height, width, width, height);
}

int libyuv_cvtcolor_yuy2_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst) {
  if (!src || !dst || width <= 0 || height <= 0) return 0;
  // YUY2 and YUYV name the same byte order, so this adds only the argument check, which the
  // function called here leaves to its caller.
  return libyuv_cvtcolor_yuyv_to_nv12(src, width, height, dst);
}

int libyuv_cvtcolor_yuyv_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst) {
  return libyuv::YUY2ToNV12(src, width * 2, dst, width, dst + size_t(width) * height, width, width, height);
}

void libyuv_cvtcolor_mjpeg_to_nv21(const uint8_t* mjpeg, int mjpeg_size, int width, int height, uint8_t* dst) {
  if (!mjpeg || !dst || mjpeg_size <= 0 || width <= 0 || height <= 0) return;
  // The source and destination sizes are passed alike, so nothing is scaled.
  libyuv::MJPGToNV21(mjpeg, size_t(mjpeg_size), dst, width, dst + size_t(width) * height, width, width, height, width,
                     height);
}

namespace {
void swap_pairs(uint8_t* uv, size_t pairs) {
  for (size_t i = 0; i < pairs; ++i) std::swap(uv[2 * i], uv[2 * i + 1]);
}
}  // namespace

int libyuv_cvtcolor_mjpeg_to_nv12(const uint8_t* mjpeg, int mjpeg_size, int width, int height, uint8_t* dst) {
  if (!mjpeg || !dst || mjpeg_size <= 0 || width <= 0 || height <= 0) return 0;
  // Decodes to NV21 straight into dst and then turns the V, U pairs round in place; the luma is
  // the same in both layouts. At 640 x 480 the swap covers 76800 pairs from byte 307200 on.
  libyuv_cvtcolor_mjpeg_to_nv21(mjpeg, mjpeg_size, width, height, dst);
  swap_pairs(dst + size_t(width) * height, size_t(width) * height / 4);
  return width * height * 3 / 2;
}

// src and dst must not overlap: memcpy forbids it, and the loop reads the first byte of a pair
// after writing that place in dst. Returns the frame's size, 460800 bytes for 640 x 480.
int libyuv_cvtcolor_nv21_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst) {
  if (!src || !dst || width <= 0 || height <= 0) return 0;
  const size_t luma = size_t(width) * height;
  memcpy(dst, src, luma);
  for (size_t i = 0; i < luma / 4; ++i) {
    dst[luma + 2 * i] = src[luma + 2 * i + 1];
    dst[luma + 2 * i + 1] = src[luma + 2 * i];
  }
  return width * height * 3 / 2;
}

namespace {
// Byte positions of Y0, U, Y1, V inside a 4-byte group.
struct Order {
  int y0, u, y1, v;
};

// Converts as many whole frames as src_size holds and returns their number; a partial frame at the
// end is ignored. At 640 x 480 a frame is 614400 bytes in and 460800 out, so 1300000 bytes give 2
// frames. dst must have room for all of them.
int packed_to_nv12(const char* name, const uint8_t* src, int width, int height, int src_size, uint8_t* dst, Order o) {
  if (!src || !dst || width <= 0 || height <= 0 || src_size <= 0) {
    printf("[%s][Error] %s, %d, %d, %d, %p\n", name, src ? "Exits" : "NULL", width, height, src_size,
           static_cast<void*>(dst));
    return 0;
  }
  const size_t in_frame = size_t(width) * height * 2, out_frame = size_t(width) * height * 3 / 2;
  const int frames = int(size_t(src_size) / in_frame);
  for (int k = 0; k < frames; ++k) {
    const uint8_t* s = src + in_frame * k;
    uint8_t* luma = dst + out_frame * k;
    uint8_t* uv = luma + size_t(width) * height;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = s + size_t(y) * width * 2;
      for (int x = 0; x + 1 < width; x += 2) {
        const uint8_t* g = row + size_t(x) * 2;
        luma[size_t(y) * width + x] = g[o.y0];
        luma[size_t(y) * width + x + 1] = g[o.y1];
        // NV12 keeps one chroma row for two picture rows: that of the even row is taken, that of
        // the odd row dropped, with no averaging.
        if ((y & 1) == 0) {
          uv[size_t(y / 2) * width + x] = g[o.u];
          uv[size_t(y / 2) * width + x + 1] = g[o.v];
        }
      }
    }
  }
  return frames;
}
}  // namespace

int libyuv_cvtcolor_yuyv_to_nv12_v2(const uint8_t* src, int width, int height, int src_size, uint8_t* dst) {
  return packed_to_nv12(__func__, src, width, height, src_size, dst, {0, 1, 2, 3});
}

int libyuv_cvtcolor_yvyu_to_nv12(const uint8_t* src, int width, int height, int src_size, uint8_t* dst) {
  // The group is Y0, V, Y1, U, so U is read at 3 and V at 1.
  return packed_to_nv12(__func__, src, width, height, src_size, dst, {0, 3, 2, 1});
}

int libyuv_cvtcolor_yyuv_to_nv12(const uint8_t* src, int width, int height, int src_size, uint8_t* dst) {
  // Both luma bytes come first, then U at 2 and V at 3.
  return packed_to_nv12(__func__, src, width, height, src_size, dst, {0, 2, 1, 3});
}
