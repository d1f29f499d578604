/*
 * Turns plain C-style calls into single jobs for the Rockchip 2D blitter. Most wrappers take the
 * same path: check pointers and sizes, translate the format code through the operation's own
 * accept list, describe both pictures, run the job and reduce the library's status to 1 or -1. A
 * process-wide mutex serialises some of the jobs, and it has to be created by the init call first,
 * because lock and unlock quietly do nothing without it. The blend, composite and legacy blit
 * entry points skip the translation and use fixed or caller-supplied surface formats.
 */
#include "rkrga.h"

#include <pthread.h>
#include <rga/rga_api.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

// Rewritten by each dma-buf copy that passes its argument and format checks; a refused call leaves
// the previous timing in place.
struct timeval start;
struct timeval end;
int64_t usec1;

namespace {

// Initialised only while g_lock_created is true, so test the flag before touching it.
pthread_mutex_t g_lock;
// Read by every locking job, set and cleared by the control layer's start and stop.
std::atomic<bool> g_lock_created{false};

// Packs the first character into the lowest byte, as V4L2 does: 'N','V','1','2' gives 0x3231564e.
// The uint8_t casts keep a negative char from spreading sign bits over the other bytes.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kNV12 = fourcc('N', 'V', '1', '2'), kYU12 = fourcc('Y', 'U', '1', '2'),
                   kNV16 = fourcc('N', 'V', '1', '6'), k422P = fourcc('4', '2', '2', 'P'),
                   kYUYV = fourcc('Y', 'U', 'Y', 'V'), kUYVY = fourcc('U', 'Y', 'V', 'Y'),
                   kRGB3 = fourcc('R', 'G', 'B', '3'), kBGR3 = fourcc('B', 'G', 'R', '3'),
                   kBGR4 = fourcc('B', 'G', 'R', '4'), kBA24 = fourcc('B', 'A', '2', '4');

// The surface format a fourcc selects. "BGR4" differs between the two copies.
int surface_of(uint32_t code, bool dmabuf) {
  switch (code) {
    case kNV12:
      return RGA_FORMAT_YCbCr_420_SP;
    case kYU12:
      return RGA_FORMAT_YCbCr_420_P;
    case kNV16:
      return RGA_FORMAT_YCbCr_422_SP;
    case k422P:
      return RGA_FORMAT_YCbCr_422_P;
    case kYUYV:
      return RGA_FORMAT_YUYV_422;
    case kUYVY:
      return RGA_FORMAT_UYVY_422;
    case kRGB3:
      return RGA_FORMAT_RGB_888;
    case kBGR3:
      return RGA_FORMAT_BGR_888;
    case kBGR4:
      return dmabuf ? RGA_FORMAT_BGRA_8888 : RGA_FORMAT_RGBA_8888;
    case kBA24:
      return RGA_FORMAT_ARGB_8888;
    // A fourcc added to an accept list but not to this switch is still refused, because translate
    // hands this -1 on.
    default:
      return -1;
  }
}

// What one side of one operation accepts: fourccs, and surface values taken unchanged.
struct Accepts {
  // The lists only refer to arrays that live as long as the Accepts object they were declared
  // with, so a copy must not outlive its original.
  std::initializer_list<uint32_t> fourccs;
  std::initializer_list<uint32_t> values;
  bool dmabuf;
};

// The lists differ on purpose per operation. "BGR4" is accepted by the two copies alone, and
// "BA24" by the dma-buf copy alone.
const Accepts kCopy{{kYUYV, kNV16, kBGR4, kBGR3, kRGB3, kNV12, kYU12}, {0x200, 0x700, 0x800, 0xa00, 0xb00}, false};
const Accepts kCopyDmabuf{
    {kYUYV, kNV16, kBGR4, kBA24, kBGR3, kRGB3, kNV12, kYU12}, {0x800, 0xa00, 0xb00, 0x1c00}, true};
const Accepts kResize{{kYUYV, kNV16, kBGR3, kRGB3, kNV12, kYU12}, {0x800, 0xa00, 0xb00, 0x1c00}, false};
const Accepts kCropRotate{{kNV16, kBGR3, kRGB3, kNV12, kYU12}, {0x800, 0xa00, 0xb00}, false};
// Packed UYVY and planar 4:2:2 are accepted as conversion sources but not as targets, which is why
// each conversion has separate from and to lists.
const Accepts kConvertFrom{
    {kUYVY, kYUYV, k422P, kNV16, kBGR3, kRGB3, kNV12, kYU12}, {0x800, 0x900, 0xa00, 0xb00}, false};
const Accepts kConvertTo{{kYUYV, kNV16, kBGR3, kRGB3, kNV12, kYU12}, {0x800, 0xa00, 0xb00, 0x1c00}, false};
const Accepts kScaleConvertFrom{
    {kUYVY, kYUYV, k422P, kNV16, kBGR3, kRGB3, kNV12, kYU12},
    {0x000, 0x100, 0x200, 0x300, 0x700, 0x800, 0x900, 0xa00, 0xb00, 0x1600, 0x1c00, 0x1e00, 0x2800, 0x2900, 0x2d00},
    false};
const Accepts kScaleConvertTo{{kYUYV, kNV16, kBGR3, kRGB3, kNV12, kYU12}, {0x700, 0x800, 0xa00, 0xb00, 0x1c00}, false};

// The surface format for code, or -1 when the operation refuses it.
int translate(uint32_t code, const Accepts& a) {
  // Fourccs are tried before raw surface values. The two cannot collide: four printable characters
  // always give a number far above the largest listed value, 0x2d00.
  for (uint32_t f : a.fourccs)
    if (f == code) return surface_of(code, a.dmabuf);
  for (uint32_t v : a.values)
    if (v == code) return int(code);
  // Refusal has to be negative because 0 is a valid result: kScaleConvertFrom passes 0x000
  // through. Callers therefore test for < 0, not for zero.
  return -1;
}

// Width and height are passed twice, the second pair being the strides, so rows must be tightly
// packed; a picture with padded rows would come out skewed.
rga_buffer_t picture(void* addr, int width, int height, int format) {
  return wrapbuffer_virtualaddr_t(addr, width, height, width, height, format);
}

int result_of(IM_STATUS status) { return status == IM_STATUS_SUCCESS ? 1 : -1; }

// The microsecond difference may be negative and the sum still holds: from 1.9 s to 2.1 s is 1 *
// 1000000 + (100000 - 900000) = 200000.
int64_t usec_between(const timeval& a, const timeval& b) {
  return int64_t(b.tv_sec - a.tv_sec) * 1000000 + (b.tv_usec - a.tv_usec);
}

}  // namespace

int rkrga_api_init(void) {
  if (g_lock_created) return 0;
  if (pthread_mutex_init(&g_lock, nullptr) != 0) {
    printf("==wyl %s pthread_mutex_init failed\n", "rkrga_api_init");
    return -1;
  }
  // Set only after the mutex is ready, since a job that sees true locks it straight away.
  g_lock_created = true;
  return 1;
}

// Call this only when no job holds or waits for the lock, because POSIX leaves destroying a locked
// mutex undefined. A later init can create it again.
void rkrga_api_uninit(void) {
  if (!g_lock_created) return;
  pthread_mutex_destroy(&g_lock);
  g_lock_created = false;
}

// The mutex has default attributes and is not recursive: a thread that holds it must not call a
// wrapper that takes it as well, or it waits for itself.
void rkrga_api_hw_lock(void) {
  if (g_lock_created) pthread_mutex_lock(&g_lock);
}

void rkrga_api_hw_unlock(void) {
  if (g_lock_created) pthread_mutex_unlock(&g_lock);
}

int rkrga_simple_copy_image(void* src, void* dst, int width, int height, uint32_t format) {
  if (!src || !dst || width <= 0 || height <= 0) return -1;
  const int f = translate(format, kCopy);
  if (f < 0) return -1;
  // One format serves both pictures, so this copies without converting. The final 1 asks for a
  // synchronous job, so dst is filled on return.
  return result_of(imcopy_t(picture(src, width, height, f), picture(dst, width, height, f), 1));
}

int rkrga_simple_copy_image_v2(int src_fd, int dst_fd, int width, int height, uint32_t format) {
  // Descriptor 0 is refused along with negative ones, so a zeroed field is not mistaken for a
  // buffer.
  if (src_fd <= 0 || dst_fd <= 0 || width <= 0 || height <= 0) return -1;
  const int f = translate(format, kCopyDmabuf);
  if (f < 0) return -1;
  gettimeofday(&start, nullptr);
  timeval set_up, described, done;
  gettimeofday(&set_up, nullptr);
  rkrga_api_hw_lock();
  rga_buffer_t s = wrapbuffer_fd_t(src_fd, width, height, width, height, f);
  rga_buffer_t d = wrapbuffer_fd_t(dst_fd, width, height, width, height, f);
  // The lock was taken after set_up, so the interval from set_up to here includes any wait for
  // another job, not just the wrapping of the descriptors.
  gettimeofday(&described, nullptr);
  IM_STATUS status = imcopy_t(s, d, 1);
  gettimeofday(&done, nullptr);
  rkrga_api_hw_unlock();
  gettimeofday(&end, nullptr);
  usec1 = usec_between(start, end);
  // Prints the total first, then its parts: up to set_up, lock wait plus wrapping, and the copy
  // itself. The total also covers the unlock, so it can exceed the sum of the parts.
  printf("copying .... cost time %ld %ld %ld %ld us, %s\n", long(usec1), long(usec_between(start, set_up)),
         long(usec_between(set_up, described)), long(usec_between(described, done)), imStrError_t(status));
  return result_of(status);
}

int rkrga_simple_resize_image(void* src, void* dst, int src_width, int src_height, int dst_width, int dst_height,
                              uint32_t format) {
  if (!src || !dst || src_width <= 0 || src_height <= 0 || dst_width <= 0 || dst_height <= 0) return -1;
  const int f = translate(format, kResize);
  if (f < 0) return -1;
  rkrga_api_hw_lock();
  // The two zeros are the scale factors; left at 0, the library derives the scaling from the two
  // picture sizes.
  IM_STATUS status =
      imresize_t(picture(src, src_width, src_height, f), picture(dst, dst_width, dst_height, f), 0, 0, INTER_LINEAR, 1);
  rkrga_api_hw_unlock();
  return result_of(status);
}

int rkrga_simple_crop_image(void* src, void* dst, int src_width, int src_height, int x, int y, int crop_width,
                            int crop_height, uint32_t format) {
  if (!src || !dst || src_width <= 0 || src_height <= 0 || crop_width <= 0 || crop_height <= 0) return -1;
  const int f = translate(format, kCropRotate);
  if (f < 0) return -1;
  rkrga_api_hw_lock();
  // The destination is described at the crop size, which keeps the job unscaled: a 640x360 crop
  // from a 1280x720 picture needs a dst of 640x360 pixels in the same format. The caller keeps the
  // rectangle within the source.
  IM_STATUS status = imcrop_t(picture(src, src_width, src_height, f), picture(dst, crop_width, crop_height, f),
                              im_rect{x, y, crop_width, crop_height}, 1);
  rkrga_api_hw_unlock();
  return result_of(status);
}

int rkrga_simple_rotate_image(void* src, void* dst, int src_width, int src_height, uint32_t format, int rotation) {
  if (!src || !dst || src_width <= 0 || src_height <= 0) return -1;
  int transform;
  switch (rotation) {
    case 1:
      transform = IM_HAL_TRANSFORM_ROT_90;
      break;
    case 2:
      transform = IM_HAL_TRANSFORM_ROT_180;
      break;
    case 3:
      transform = IM_HAL_TRANSFORM_ROT_270;
      break;
    // Rotation 0 is refused too; an upright picture goes through the copy calls instead.
    default:
      return -1;
  }
  const int f = translate(format, kCropRotate);
  if (f < 0) return -1;
  // A quarter turn swaps the sides: 1920x1080 turned by 90 or 270 degrees is written as 1080x1920,
  // while 180 keeps 1920x1080.
  const bool turned = transform != IM_HAL_TRANSFORM_ROT_180;
  const int dw = turned ? src_height : src_width, dh = turned ? src_width : src_height;
  rkrga_api_hw_lock();
  IM_STATUS status = imrotate_t(picture(src, src_width, src_height, f), picture(dst, dw, dh, f), transform, 1);
  rkrga_api_hw_unlock();
  return result_of(status);
}

int rkrga_simple_cvtcolor_image(void* src, void* dst, int width, int height, uint32_t src_format, uint32_t dst_format) {
  if (!src || !dst || width <= 0 || height <= 0) return -1;
  // Each side is checked against its own list, so a format that is fine as a source can still be
  // refused as a target.
  const int sf = translate(src_format, kConvertFrom), df = translate(dst_format, kConvertTo);
  if (sf < 0 || df < 0) return -1;
  return result_of(imcvtcolor_t(picture(src, width, height, sf), picture(dst, width, height, df), sf, df, 0, 1));
}

int rkrga_simple_cvtcolor_image(void* src, void* dst, int src_width, int src_height, uint32_t src_format, int dst_width,
                                int dst_height, uint32_t dst_format) {
  // Only the source size is checked here; the blitter refuses a bad destination.
  if (!src || !dst || src_width <= 0 || src_height <= 0) return -1;
  // These lists let more raw surface values through than those of the one-size overload, so a code
  // accepted here may be refused there.
  const int sf = translate(src_format, kScaleConvertFrom), df = translate(dst_format, kScaleConvertTo);
  if (sf < 0 || df < 0) return -1;
  return result_of(
      imcvtcolor_t(picture(src, src_width, src_height, sf), picture(dst, dst_width, dst_height, df), sf, df, 0, 1));
}

void rkrga_simple_cvt_api(void* src, int src_width, int src_height, int src_format, void* dst, int dst_width,
                          int dst_height, int dst_format) {
  rga_info_t s{}, d{};
  // With -1 as descriptor the blitter goes by virAddr, and mmuFlag has it translate that virtual
  // address through its MMU. The zeroed rest of each structure requests no further effects.
  s.fd = d.fd = -1;
  s.virAddr = src;
  d.virAddr = dst;
  s.mmuFlag = d.mmuFlag = 1;
  rga_set_rect(&s.rect, 0, 0, src_width, src_height, src_width, src_height, src_format);
  rga_set_rect(&d.rect, 0, 0, dst_width, dst_height, dst_width, dst_height, dst_format);
  rkrga_api_hw_lock();
  // The null third argument means there is no second source. The result is dropped, so the caller
  // does not learn of a failed blit.
  c_RkRgaBlit(&s, &d, nullptr);
  rkrga_api_hw_unlock();
}

int rkrga_api_imblend(void* bg, int, int, int bg_width, int bg_height, void* fg, int, int, int fg_width, int fg_height,
                      int) {
  // The foreground is the source and the background is both input and output, so bg is
  // overwritten. The job runs without the lock.
  return imblend_t(picture(fg, fg_width, fg_height, RGA_FORMAT_RGBA_8888),
                   picture(bg, bg_width, bg_height, RGA_FORMAT_RGBA_8888), IM_ALPHA_BLEND_SRC_OVER, 1);
}

int rkrga_api_imcomposite(void* bg, int, int, int bg_width, int bg_height, void* fg, int, int, int fg_width,
                          int fg_height, int, void* out) {
  // Unlike the blend above, bg is only read here; out must hold bg_width x bg_height pixels of
  // four bytes.
  return imcomposite_t(picture(fg, fg_width, fg_height, RGA_FORMAT_RGBA_8888),
                       picture(bg, bg_width, bg_height, RGA_FORMAT_RGBA_8888),
                       picture(out, bg_width, bg_height, RGA_FORMAT_RGBA_8888), IM_ALPHA_BLEND_SRC_OVER, 1);
}

namespace {
// Describes a whole tightly packed RGBA picture for the legacy blit call. The structure only
// points at addr, so the memory must stay valid until the blit is over.
rga_info_t by_address(void* addr, int width, int height) {
  rga_info_t info{};
  info.fd = -1;
  info.virAddr = addr;
  info.mmuFlag = 1;
  rga_set_rect(&info.rect, 0, 0, width, height, width, height, RGA_FORMAT_RGBA_8888);
  return info;
}
}  // namespace

int rkrga_api_add_logo_with_blend(void* bg, int, int, int bg_width, int bg_height, void* fg, int, int, int fg_width,
                                  int fg_height, int, void* out) {
  rga_info_t logo = by_address(fg, fg_width, fg_height);
  rga_info_t background = by_address(bg, bg_width, bg_height);
  rga_info_t output = by_address(out, bg_width, bg_height);
  // The destination is the second argument and the background, as second source, the third. The
  // blit's own result is returned without conversion to 1 or -1.
  return c_RkRgaBlit(&logo, &output, &background);
}

void drm_rga_test(void) {
  // Room for one 1920x1080 picture at four bytes a pixel, 8294400 bytes; the 640x480 source uses
  // only the first 1228800 of its buffer.
  const size_t bytes = 1920 * 1080 * 4;
  void* a = calloc(1, bytes);
  void* b = calloc(1, bytes);
  void* c = calloc(1, bytes);
  if (a && b && c) {
    rga_info_t src = by_address(a, 640, 480);
    rga_info_t src1 = by_address(b, 1920, 1080);
    rga_info_t dst = by_address(c, 1920, 1080);
    c_RkRgaBlit(&src, &dst, &src1);
  }
  // free accepts null, so this also cleans up when only some of the allocations succeeded.
  free(a);
  free(b);
  free(c);
}

void print_rga_all_msg(void) { printf("==wyl print all rga msg:\n%s\n", querystring(RGA_ALL)); }
