/*
 * Turns a format code and a geometry into plane pointers and byte strides. The static table
 * supplies each layout's pixel size and subsampling, frame_bytes derives the memory from them, and
 * make_surface checks the rectangle before it does any pointer arithmetic. OwnedSurface::init
 * chains all three for a picture with its own buffer.
 */
#include "surface.h"

namespace rga {

namespace {
// 10-bit and vendor-specific layouts are not modelled: such jobs are refused.
const FormatInfo kFormats[] = {
    {RGA_FORMAT_RGBA_8888, Layout::Packed, 4, 1, 1, false, true},
    {RGA_FORMAT_RGBX_8888, Layout::Packed, 4, 1, 1, false, true},
    {RGA_FORMAT_RGB_888, Layout::Packed, 3, 1, 1, false, true},
    {RGA_FORMAT_BGRA_8888, Layout::Packed, 4, 1, 1, false, true},
    {RGA_FORMAT_BGR_888, Layout::Packed, 3, 1, 1, false, true},
    {RGA_FORMAT_YCbCr_422_SP, Layout::SemiPlanar, 1, 2, 1, true, true},
    {RGA_FORMAT_YCbCr_422_P, Layout::Planar, 1, 2, 1, true, true},
    {RGA_FORMAT_YCbCr_420_SP, Layout::SemiPlanar, 1, 2, 2, true, true},
    {RGA_FORMAT_YCbCr_420_P, Layout::Planar, 1, 2, 2, true, true},
    {RGA_FORMAT_YUYV_422, Layout::Packed, 2, 2, 1, true, true},
    {RGA_FORMAT_UYVY_422, Layout::Packed, 2, 2, 1, true, true},
    {RGA_FORMAT_ARGB_8888, Layout::Packed, 4, 1, 1, false, false},
};
}  // namespace

// Returns null for an unlisted format; a hit points into the static table, so a Surface may keep
// the pointer for good.
const FormatInfo* format_info(int format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

size_t frame_bytes(const FormatInfo& info, int wstride, int hstride) {
  size_t luma = size_t(wstride) * size_t(hstride);
  switch (info.layout) {
    case Layout::Packed:
      return luma * size_t(info.bpp);
    case Layout::SemiPlanar:
      // At 1920x1080, 4:2:0 gives 2073600 + 1036800 = 3110400 bytes; 4:2:2 has ysub 1, so its
      // chroma is as large as its luma.
      return luma + luma / size_t(info.ysub);
    case Layout::Planar:
      return luma + 2 * (size_t(wstride / 2) * size_t(hstride / info.ysub));
  }
  return 0;
}

bool make_surface(const FormatInfo& info, uint8_t* base, int wstride, int hstride, int x, int y, int w, int h,
                  Surface* out) {
  if (!base) return false;
  if (w < kMinSide || h < kMinSide || wstride > kMaxSide || hstride > kMaxSide) return false;
  // Subtracting on the stride side avoids an overflow in x + w, and since x is not negative it
  // also forces w <= wstride.
  if (wstride < 1 || hstride < 1 || x < 0 || y < 0 || x > wstride - w || y > hstride - h) return false;
  // Chroma pairs must stay whole.
  if (info.xsub == 2 && ((x | w | wstride) & 1)) return false;
  if (info.ysub == 2 && ((y | h | hstride) & 1)) return false;
  Surface s;
  s.info = &info;
  s.width = w;
  s.height = h;
  const size_t luma = size_t(wstride) * size_t(hstride);
  switch (info.layout) {
    case Layout::Packed:
      s.stride[0] = wstride * info.bpp;
      s.plane[0] = base + size_t(y) * s.stride[0] + size_t(x) * info.bpp;
      break;
    case Layout::SemiPlanar:
      s.stride[0] = s.stride[1] = wstride;
      s.plane[0] = base + size_t(y) * wstride + x;
      // The chroma offset is x, not x / 2, because x / 2 pairs take two bytes each. With strides
      // 1920 and 1080, 4:2:0 and (100, 50), the offset from base is 2073600 + 25 * 1920 + 100 =
      // 2121700.
      s.plane[1] = base + luma + size_t(y / info.ysub) * wstride + x;
      break;
    case Layout::Planar: {
      const int cstride = wstride / 2;
      const size_t cplane = size_t(cstride) * size_t(hstride / info.ysub);
      s.stride[0] = wstride;
      s.stride[1] = s.stride[2] = cstride;
      s.plane[0] = base + size_t(y) * wstride + x;
      s.plane[1] = base + luma + size_t(y / info.ysub) * cstride + x / 2;
      s.plane[2] = base + luma + cplane + size_t(y / info.ysub) * cstride + x / 2;
      break;
    }
  }
  *out = s;
  return true;
}

bool OwnedSurface::init(int format, int width, int height) {
  const FormatInfo* info = format_info(format);
  if (!info) return false;
  bytes.reset(new uint8_t[frame_bytes(*info, width, height)]);
  return make_surface(*info, bytes.get(), width, height, 0, 0, width, height, &surface);
}

}  // namespace rga
