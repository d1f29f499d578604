// Pictures as the stand-in blitter sees them: format layout, plane pointers
// and the checks the hardware makes before it accepts a job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "rga/rga_api.h"

namespace rga {

enum class Layout { Packed, SemiPlanar, Planar };

struct FormatInfo {
  int format;
  Layout layout;
  int bpp;   // bytes a pixel of a packed format; 1 for the luma plane otherwise
  int xsub;  // horizontal chroma subsampling (1 or 2)
  int ysub;  // vertical chroma subsampling (1 or 2)
  bool yuv;
  bool convertible;  // the colour converter knows the layout
};

const FormatInfo* format_info(int format);

// Plane pointers and byte strides of one picture (or of a rectangle inside one).
struct Surface {
  const FormatInfo* info = nullptr;
  int width = 0;
  int height = 0;
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int stride[3] = {0, 0, 0};
};

// Bytes a picture of this format occupies with the given strides.
size_t frame_bytes(const FormatInfo& info, int wstride, int hstride);

// Builds the surface of the rectangle (x, y, w, h) of a picture at base with
// the given strides; false when the hardware would refuse the geometry.
bool make_surface(const FormatInfo& info, uint8_t* base, int wstride, int hstride, int x, int y, int w, int h,
                  Surface* out);

// A surface with its own memory, for the intermediate steps of a job.
// Its bytes are left uninitialised: every job writes the whole picture.
struct OwnedSurface {
  std::unique_ptr<uint8_t[]> bytes;
  Surface surface;
  bool init(int format, int width, int height);
};

// Size limits of the blitter.
constexpr int kMinSide = 2;
constexpr int kMaxSide = 8192;
constexpr double kMaxScale = 16.0;

}  // namespace rga
