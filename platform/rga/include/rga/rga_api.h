// Host stand-in for the processor's 2D blitter library: the calls the engine's
// blitter wrappers make, run synchronously on the CPU with libyuv. Colour
// conversions are BT.601 limited range, as on the hardware. A job the
// hardware would refuse (unknown format, bad size or stride, rectangle outside
// the picture, odd chroma alignment, scale beyond 16x) reports a failure
// status and touches no pixel.
#pragma once
#include <cstdint>

// Surface formats (library values; the layout is given per value).
enum {
  RGA_FORMAT_RGBA_8888 = 0x000,     // bytes R, G, B, A
  RGA_FORMAT_RGBX_8888 = 0x100,     // bytes R, G, B, X
  RGA_FORMAT_RGB_888 = 0x200,       // bytes R, G, B
  RGA_FORMAT_BGRA_8888 = 0x300,     // bytes B, G, R, A
  RGA_FORMAT_BGR_888 = 0x700,       // bytes B, G, R
  RGA_FORMAT_YCbCr_422_SP = 0x800,  // NV16
  RGA_FORMAT_YCbCr_422_P = 0x900,   // I422
  RGA_FORMAT_YCbCr_420_SP = 0xa00,  // NV12
  RGA_FORMAT_YCbCr_420_P = 0xb00,   // I420
  RGA_FORMAT_YUYV_422 = 0x1c00,     // Y0 U Y1 V
  RGA_FORMAT_UYVY_422 = 0x1e00,     // U Y0 V Y1
  RGA_FORMAT_ARGB_8888 = 0x2c00,    // bytes A, R, G, B (copied, not converted)
};

typedef enum {
  IM_STATUS_NOERROR = 2,
  IM_STATUS_SUCCESS = 1,
  IM_STATUS_FAILED = 0,
  IM_STATUS_NOT_SUPPORTED = -1,
  IM_STATUS_OUT_OF_MEMORY = -2,
  IM_STATUS_INVALID_PARAM = -3,
  IM_STATUS_ILLEGAL_PARAM = -4,
} IM_STATUS;

// Transform codes of imrotate_t.
enum { IM_HAL_TRANSFORM_ROT_90 = 1, IM_HAL_TRANSFORM_ROT_180 = 2, IM_HAL_TRANSFORM_ROT_270 = 4 };
// Interpolation of imresize_t.
enum { INTER_NEAREST = 0, INTER_LINEAR = 1, INTER_CUBIC = 2 };
// Usage of the blend calls: source over destination, straight alpha.
enum { IM_ALPHA_BLEND_SRC_OVER = 0x40 };
// Query of querystring: everything the library can tell about itself.
enum { RGA_ALL = 9 };

// One picture: by virtual address (fd -1) or by dma-buf descriptor (vir_addr null).
typedef struct {
  void* vir_addr;
  int fd;
  int width;
  int height;
  int wstride;  // row stride in pixels
  int hstride;  // rows from one plane to the next
  int format;
  int color_space_mode;
} rga_buffer_t;

typedef struct {
  int x;
  int y;
  int width;
  int height;
} im_rect;

rga_buffer_t wrapbuffer_virtualaddr_t(void* vir_addr, int width, int height, int wstride, int hstride, int format);
rga_buffer_t wrapbuffer_fd_t(int fd, int width, int height, int wstride, int hstride, int format);

// Every job runs to its end before the call returns; sync is accepted for
// either value.
IM_STATUS imcopy_t(rga_buffer_t src, rga_buffer_t dst, int sync);
// fx, fy 0: the factors follow from the two sizes.
IM_STATUS imresize_t(rga_buffer_t src, rga_buffer_t dst, double fx, double fy, int interpolation, int sync);
// Copies rect of src into dst, scaled when dst has another size.
IM_STATUS imcrop_t(rga_buffer_t src, rga_buffer_t dst, im_rect rect, int sync);
// Rotation clockwise; dst must have the turned size.
IM_STATUS imrotate_t(rga_buffer_t src, rga_buffer_t dst, int rotation, int sync);
// Converts sfmt to dfmt (overriding the buffers' formats), scaling when sizes differ.
IM_STATUS imcvtcolor_t(rga_buffer_t src, rga_buffer_t dst, int sfmt, int dfmt, int mode, int sync);
// fg over bg at bg's origin, result in bg; 32-bit RGBA pictures, fg inside bg.
IM_STATUS imblend_t(rga_buffer_t fg, rga_buffer_t bg, int usage, int sync);
// fg over bg at bg's origin into dst (bg's size).
IM_STATUS imcomposite_t(rga_buffer_t fg, rga_buffer_t bg, rga_buffer_t dst, int usage, int sync);
const char* imStrError_t(IM_STATUS status);
const char* querystring(int name);

// Legacy blit.
typedef struct {
  int xoffset;
  int yoffset;
  int width;
  int height;
  int wstride;
  int hstride;
  int format;
} rga_rect_t;

typedef struct {
  int fd;  // -1: picture by virAddr
  void* virAddr;
  int mmuFlag;
  rga_rect_t rect;
  int blend;     // 0: the source replaces; IM_ALPHA_BLEND_SRC_OVER: straight-alpha blend
  int rotation;  // 0 only
} rga_info_t;

int rga_set_rect(rga_rect_t* rect, int x, int y, int w, int h, int wstride, int hstride, int format);
// Without src1: src's rectangle converted and scaled into dst's rectangle.
// With src1: dst becomes src1 (same size and format) with src (same format)
// drawn over it, unscaled, at the top-left corner, replacing (blend 0) or
// blending. Returns 0 on success, a negative value when refused.
int c_RkRgaBlit(rga_info_t* src, rga_info_t* dst, rga_info_t* src1);
