// The blitter's jobs on checked surfaces. Each returns IM_STATUS_SUCCESS or the
// reason it refused; a refused job writes nothing.
#pragma once
#include "surface.h"

namespace rga {

IM_STATUS copy_surface(const Surface& src, const Surface& dst);
IM_STATUS scale_surface(const Surface& src, const Surface& dst, int interpolation);
// Colour conversion, scaling too when the sizes differ.
IM_STATUS convert_surface(const Surface& src, const Surface& dst, int interpolation);
// rotation: IM_HAL_TRANSFORM_ROT_90, _180 or _270, clockwise.
IM_STATUS rotate_surface(const Surface& src, const Surface& dst, int rotation);
// fg over bg at bg's top-left corner, into dst (bg's size and format).
IM_STATUS blend_surface(const Surface& fg, const Surface& bg, const Surface& dst, int usage);

}  // namespace rga
