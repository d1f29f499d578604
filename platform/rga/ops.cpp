// Copy, scale, rotate and blend jobs of the stand-in blitter.
#include "ops.h"

#include <libyuv.h>
#include <libyuv/scale_rgb.h>

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rga {
namespace {

// Libyuv has no cubic filter, so cubic requests get its box filter. Codes not listed here, unknown
// ones included, fall back to bilinear and are not refused.
libyuv::FilterMode filter_of(int interpolation) {
  switch (interpolation) {
    case INTER_NEAREST:
      return libyuv::kFilterNone;
    case INTER_CUBIC:
      return libyuv::kFilterBox;
    default:
      return libyuv::kFilterBilinear;
  }
}

// Checks shrinking and enlarging by multiplication, so no division rounds the limit away. With a
// limit of 16, a side of 1920 may shrink to 120, as 120 * 16 = 1920, but not to 119, which gives
// 1904.
bool scale_in_range(int from, int to) { return to * kMaxScale >= from && from * kMaxScale >= to; }

// Rotation of pixels of any byte size (RGB 3 bytes, chroma pairs that are not
// 2-byte aligned).
void rotate_pixels(const uint8_t* src, int sstride, uint8_t* dst, int dstride, int w, int h, int bpp, int rotation) {
  // Walks the source in reading order and works out where each pixel lands, so dst must not share
  // memory with src. w and h are the source's size in pixels, the strides are in bytes.
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src + size_t(y) * sstride;
    for (int x = 0; x < w; ++x, s += bpp) {
      int dx, dy;
      if (rotation == IM_HAL_TRANSFORM_ROT_90) {
        // In a 4x2 source the top-left pixel goes to column 2 - 1 - 0 = 1, row 0, the top-right
        // corner of the 2x4 result: a clockwise turn.
        dx = h - 1 - y, dy = x;
      } else if (rotation == IM_HAL_TRANSFORM_ROT_180) {
        dx = w - 1 - x, dy = h - 1 - y;
      } else {
        // Every other code lands here as 270 degrees; rotate_surface has refused unknown codes
        // before. The top-left pixel of a 4x2 source goes to column 0, row 3, the bottom-left
        // corner.
        dx = y, dy = w - 1 - x;
      }
      std::memcpy(dst + size_t(dy) * dstride + size_t(dx) * bpp, s, bpp);
    }
  }
}

// The hardware writes its destination by DMA, past the processor's caches:
// a large block is written here with streaming stores, which neither read
// each destination line into the cache first nor push the caller's data out
// of it. Small blocks, which the caller may read at once, go through it.
constexpr size_t kStreamingBytes = 256 * 1024;

// The two blocks must not overlap. Without SSE2 any size takes the plain memcpy at the end.
void write_block(uint8_t* dst, const uint8_t* src, size_t n) {
#if defined(__SSE2__)
  if (n >= kStreamingBytes) {
    // Streaming stores need a 16-byte aligned address, so the bytes up to the next boundary are
    // copied normally. An address ending in 5 gives 16 - 5 = 11 bytes; for an aligned one the
    // outer mask turns 16 into 0.
    const size_t head = (16 - (uintptr_t(dst) & 15)) & 15;
    std::memcpy(dst, src, head);
    dst += head, src += head, n -= head;
    // Moves 64 bytes a turn. Only dst was brought to a boundary; src may still be at any address,
    // hence the unaligned loads.
    for (; n >= 64; n -= 64, dst += 64, src += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), d);
    }
    // The 0 to 63 bytes the loop left over.
    std::memcpy(dst, src, n);
    // Streaming stores are weakly ordered. Without the fence, another thread told that the job is
    // done could still read old bytes.
    _mm_sfence();  // the picture is complete before the job reports back
    return;
  }
#endif
  std::memcpy(dst, src, n);
}

// A whole plane without padding is one block.
void copy_plane(const uint8_t* src, int sstride, uint8_t* dst, int dstride, int row_bytes, int rows) {
  // Both strides have to match: padding on either side would shift the rows, and padding in dst
  // may belong to a larger picture around a rectangle. A full 1920x1080 RGBA picture is one block
  // of 8294400 bytes and is streamed, while a 640x360 luma plane of 230400 bytes stays below the
  // threshold.
  if (sstride == row_bytes && dstride == row_bytes)
    write_block(dst, src, size_t(row_bytes) * size_t(rows));
  else
    libyuv::CopyPlane(src, sstride, dst, dstride, row_bytes, rows);
}

// Anything but 90 and 180 becomes 270, so the code must have been checked first, as rotate_surface
// does.
libyuv::RotationMode mode_of(int rotation) {
  return rotation == IM_HAL_TRANSFORM_ROT_90    ? libyuv::kRotate90
         : rotation == IM_HAL_TRANSFORM_ROT_180 ? libyuv::kRotate180
                                                : libyuv::kRotate270;
}

}  // namespace

// Goes by plane layout instead of format, so it can copy formats that scaling and rotation have no
// case for.
IM_STATUS copy_surface(const Surface& src, const Surface& dst) {
  if (src.info != dst.info) return IM_STATUS_INVALID_PARAM;
  if (src.width != dst.width || src.height != dst.height) return IM_STATUS_INVALID_PARAM;
  const FormatInfo& f = *src.info;
  const int w = src.width, h = src.height;
  switch (f.layout) {
    case Layout::Packed:
      copy_plane(src.plane[0], src.stride[0], dst.plane[0], dst.stride[0], w * f.bpp, h);
      break;
    case Layout::SemiPlanar:
      copy_plane(src.plane[0], src.stride[0], dst.plane[0], dst.stride[0], w, h);
      // A chroma row holds w / 2 pairs of two bytes, which is w bytes again. Only the number of
      // rows shrinks: 1280x720 with a ysub of 2 has 360 of them.
      copy_plane(src.plane[1], src.stride[1], dst.plane[1], dst.stride[1], w, h / f.ysub);
      break;
    case Layout::Planar:
      copy_plane(src.plane[0], src.stride[0], dst.plane[0], dst.stride[0], w, h);
      for (int i = 1; i < 3; ++i)
        copy_plane(src.plane[i], src.stride[i], dst.plane[i], dst.stride[i], w / 2, h / f.ysub);
      break;
  }
  return IM_STATUS_SUCCESS;
}

IM_STATUS scale_surface(const Surface& src, const Surface& dst, int interpolation) {
  if (src.info != dst.info) return IM_STATUS_INVALID_PARAM;
  // Equal sizes are a plain copy, with no filter and no need for the format to have a case below.
  if (src.width == dst.width && src.height == dst.height) return copy_surface(src, dst);
  // Each axis is checked by itself, so width and height may scale by different factors.
  if (!scale_in_range(src.width, dst.width) || !scale_in_range(src.height, dst.height)) return IM_STATUS_NOT_SUPPORTED;
  const libyuv::FilterMode filter = filter_of(interpolation);
  const int sw = src.width, sh = src.height, dw = dst.width, dh = dst.height;
  int r = -1;
  switch (src.info->format) {
    case RGA_FORMAT_YCbCr_420_SP:
      r = libyuv::NV12Scale(src.plane[0], src.stride[0], src.plane[1], src.stride[1], sw, sh, dst.plane[0],
                            dst.stride[0], dst.plane[1], dst.stride[1], dw, dh, filter);
      break;
    // Luma and chroma are scaled separately. The chroma plane counts as a picture of two-byte
    // pixels with half the width and all the rows: 640x720 pairs for 1280x720.
    case RGA_FORMAT_YCbCr_422_SP:
      libyuv::ScalePlane(src.plane[0], src.stride[0], sw, sh, dst.plane[0], dst.stride[0], dw, dh, filter);
      r = libyuv::UVScale(src.plane[1], src.stride[1], sw / 2, sh, dst.plane[1], dst.stride[1], dw / 2, dh, filter);
      break;
    case RGA_FORMAT_YCbCr_420_P:
      r = libyuv::I420Scale(src.plane[0], src.stride[0], src.plane[1], src.stride[1], src.plane[2], src.stride[2], sw,
                            sh, dst.plane[0], dst.stride[0], dst.plane[1], dst.stride[1], dst.plane[2], dst.stride[2],
                            dw, dh, filter);
      break;
    case RGA_FORMAT_YCbCr_422_P:
      r = libyuv::I422Scale(src.plane[0], src.stride[0], src.plane[1], src.stride[1], src.plane[2], src.stride[2], sw,
                            sh, dst.plane[0], dst.stride[0], dst.plane[1], dst.stride[1], dst.plane[2], dst.stride[2],
                            dw, dh, filter);
      break;
    case RGA_FORMAT_YUYV_422:
    // Luma and chroma alternate within a row, so neighbouring bytes cannot be filtered together.
    // Both conversions keep the size and the scaling in between runs on I422, so none of these
    // calls comes back to this case.
    case RGA_FORMAT_UYVY_422: {
      // Packed 4:2:2 scales as planar 4:2:2.
      OwnedSurface a, b;
      if (!a.init(RGA_FORMAT_YCbCr_422_P, sw, sh) || !b.init(RGA_FORMAT_YCbCr_422_P, dw, dh))
        return IM_STATUS_INVALID_PARAM;
      IM_STATUS st = convert_surface(src, a.surface, interpolation);
      if (st == IM_STATUS_SUCCESS) st = scale_surface(a.surface, b.surface, interpolation);
      if (st == IM_STATUS_SUCCESS) st = convert_surface(b.surface, dst, interpolation);
      return st;
    }
    case RGA_FORMAT_RGB_888:
    // Each channel is filtered by itself, so the order of the bytes does not matter and one call
    // serves both formats. The same holds for the four-byte formats below.
    case RGA_FORMAT_BGR_888:
      r = libyuv::RGBScale(src.plane[0], src.stride[0], sw, sh, dst.plane[0], dst.stride[0], dw, dh, filter);
      break;
    case RGA_FORMAT_RGBA_8888:
    case RGA_FORMAT_RGBX_8888:
    case RGA_FORMAT_BGRA_8888:
      r = libyuv::ARGBScale(src.plane[0], src.stride[0], sw, sh, dst.plane[0], dst.stride[0], dw, dh, filter);
      break;
    // Formats without a case, such as ARGB_8888, get here only when the sizes differ.
    default:
      return IM_STATUS_NOT_SUPPORTED;
  }
  return r == 0 ? IM_STATUS_SUCCESS : IM_STATUS_FAILED;
}

IM_STATUS rotate_surface(const Surface& src, const Surface& dst, int rotation) {
  if (src.info != dst.info) return IM_STATUS_INVALID_PARAM;
  if (rotation != IM_HAL_TRANSFORM_ROT_90 && rotation != IM_HAL_TRANSFORM_ROT_180 &&
      rotation != IM_HAL_TRANSFORM_ROT_270)
    return IM_STATUS_INVALID_PARAM;
  // A quarter turn swaps the sides, so 1280x720 needs a destination of 720x1280; a half turn keeps
  // them.
  const bool turned = rotation != IM_HAL_TRANSFORM_ROT_180;
  const int sw = src.width, sh = src.height;
  if (dst.width != (turned ? sh : sw) || dst.height != (turned ? sw : sh)) return IM_STATUS_INVALID_PARAM;
  const libyuv::RotationMode mode = mode_of(rotation);
  int r = 0;
  switch (src.info->format) {
    case RGA_FORMAT_YCbCr_420_SP: {
      libyuv::RotatePlane(src.plane[0], src.stride[0], dst.plane[0], dst.stride[0], sw, sh, mode);
      // A Cb, Cr pair turns as one 16-bit pixel.
      const bool aligned = ((uintptr_t(src.plane[1]) | uintptr_t(dst.plane[1])) & 1) == 0;
      // The 16-bit call counts strides in pixels of two bytes, hence the halving. Reading 16-bit
      // values at an odd address is undefined behaviour, so such planes take the bytewise
      // rotation.
      if (aligned)
        r = libyuv::RotatePlane_16(reinterpret_cast<const uint16_t*>(src.plane[1]), src.stride[1] / 2,
                                   reinterpret_cast<uint16_t*>(dst.plane[1]), dst.stride[1] / 2, sw / 2, sh / 2, mode);
      else
        rotate_pixels(src.plane[1], src.stride[1], dst.plane[1], dst.stride[1], sw / 2, sh / 2, 2, rotation);
      break;
    }
    case RGA_FORMAT_YCbCr_420_P:
      r = libyuv::I420Rotate(src.plane[0], src.stride[0], src.plane[1], src.stride[1], src.plane[2], src.stride[2],
                             dst.plane[0], dst.stride[0], dst.plane[1], dst.stride[1], dst.plane[2], dst.stride[2], sw,
                             sh, mode);
      break;
    case RGA_FORMAT_YCbCr_422_P:
      r = libyuv::I422Rotate(src.plane[0], src.stride[0], src.plane[1], src.stride[1], src.plane[2], src.stride[2],
                             dst.plane[0], dst.stride[0], dst.plane[1], dst.stride[1], dst.plane[2], dst.stride[2], sw,
                             sh, mode);
      break;
    case RGA_FORMAT_YCbCr_422_SP: {
      // Turned 4:2:2 chroma needs resampling: go through planar 4:2:2.
      OwnedSurface a, b;
      // The second picture has the turned size, so both conversions keep their size and the
      // interpolation passed to them has no effect.
      if (!a.init(RGA_FORMAT_YCbCr_422_P, sw, sh) || !b.init(RGA_FORMAT_YCbCr_422_P, dst.width, dst.height))
        return IM_STATUS_INVALID_PARAM;
      IM_STATUS st = convert_surface(src, a.surface, INTER_LINEAR);
      if (st == IM_STATUS_SUCCESS) st = rotate_surface(a.surface, b.surface, rotation);
      if (st == IM_STATUS_SUCCESS) st = convert_surface(b.surface, dst, INTER_LINEAR);
      return st;
    }
    case RGA_FORMAT_RGB_888:
    case RGA_FORMAT_BGR_888:
      // rotate_pixels cannot fail, so r keeps its initial 0 and the job reports success.
      rotate_pixels(src.plane[0], src.stride[0], dst.plane[0], dst.stride[0], sw, sh, 3, rotation);
      break;
    case RGA_FORMAT_RGBA_8888:
    case RGA_FORMAT_RGBX_8888:
    case RGA_FORMAT_BGRA_8888:
      r = libyuv::ARGBRotate(src.plane[0], src.stride[0], dst.plane[0], dst.stride[0], sw, sh, mode);
      break;
    default:
      return IM_STATUS_NOT_SUPPORTED;
  }
  return r == 0 ? IM_STATUS_SUCCESS : IM_STATUS_FAILED;
}

// dst may be bg itself, which is how imblend_t draws in place. The checks all come before the
// first write.
IM_STATUS blend_surface(const Surface& fg, const Surface& bg, const Surface& dst, int usage) {
  // The blend reads alpha from the fourth byte, which is where both of these formats keep it.
  const int f = fg.info->format;
  if (f != RGA_FORMAT_RGBA_8888 && f != RGA_FORMAT_BGRA_8888) return IM_STATUS_NOT_SUPPORTED;
  if (bg.info != fg.info || dst.info != fg.info) return IM_STATUS_INVALID_PARAM;
  if (bg.width != dst.width || bg.height != dst.height) return IM_STATUS_INVALID_PARAM;
  if (fg.width > bg.width || fg.height > bg.height) return IM_STATUS_INVALID_PARAM;
  if (usage != 0 && usage != IM_ALPHA_BLEND_SRC_OVER) return IM_STATUS_NOT_SUPPORTED;
  // Skipped when blending in place. The result needs no test, because formats and sizes, the only
  // things copy_surface refuses, were compared above.
  if (bg.plane[0] != dst.plane[0]) copy_surface(bg, dst);
  for (int y = 0; y < fg.height; ++y) {
    const uint8_t* s = fg.plane[0] + size_t(y) * fg.stride[0];
    uint8_t* d = dst.plane[0] + size_t(y) * dst.stride[0];
    // Usage 0 replaces the pixels under fg, alpha included.
    if (usage == 0) {
      std::memcpy(d, s, size_t(fg.width) * 4);
      continue;
    }
    for (int x = 0; x < fg.width; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      // Adding 127 rounds to the nearest value. Source 200 at alpha 128 over 100 gives (25600 +
      // 12700 + 127) / 255 = 150. Alpha 0 keeps d and alpha 255 yields s exactly. The background's
      // own alpha plays no part in the colour.
      for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * a + d[c] * (255 - a) + 127) / 255);
      // Coverage adds up and cannot pass 255: alpha 128 over an opaque pixel gives 128 + 127 =
      // 255, so an opaque background stays opaque.
      d[3] = uint8_t(a + (d[3] * (255 - a) + 127) / 255);
    }
  }
  return IM_STATUS_SUCCESS;
}

}  // namespace rga
