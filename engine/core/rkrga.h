// Blitter wrappers: one synchronous 2D-blitter job on caller-owned pictures
// given by address (or dma-buf descriptor), size in pixels with the row stride
// equal to the width, and a V4L2 fourcc (or, where an operation allows it, a
// blitter surface format value passed through). Each returns 1 once the job
// has run, -1 when the call is refused or the blitter fails the job; callers
// drop the frame on -1.
#pragma once
#include <sys/time.h>

#include <cstdint>

// The process-wide blitter lock: 1 created, 0 already there, -1 failed.
int rkrga_api_init(void);
void rkrga_api_uninit(void);
// Do nothing while the lock does not exist.
void rkrga_api_hw_lock(void);
void rkrga_api_hw_unlock(void);

// Without the lock.
int rkrga_simple_copy_image(void* src, void* dst, int width, int height, uint32_t format);
// Under the lock; prints its timing line.
int rkrga_simple_copy_image_v2(int src_fd, int dst_fd, int width, int height, uint32_t format);
// Under the lock; bilinear.
int rkrga_simple_resize_image(void* src, void* dst, int src_width, int src_height, int dst_width, int dst_height,
                              uint32_t format);
// Under the lock; dst receives exactly crop_width x crop_height pixels, unscaled.
int rkrga_simple_crop_image(void* src, void* dst, int src_width, int src_height, int x, int y, int crop_width,
                            int crop_height, uint32_t format);
// Under the lock; rotation 1: 90, 2: 180, 3: 270 degrees clockwise. 90 and 270
// write a src_height x src_width picture.
int rkrga_simple_rotate_image(void* src, void* dst, int src_width, int src_height, uint32_t format, int rotation);
// Without the lock: convert at one size, or convert and scale.
int rkrga_simple_cvtcolor_image(void* src, void* dst, int width, int height, uint32_t src_format, uint32_t dst_format);
int rkrga_simple_cvtcolor_image(void* src, void* dst, int src_width, int src_height, uint32_t src_format, int dst_width,
                                int dst_height, uint32_t dst_format);

// Exported for the UI-process library; nothing in the engine calls them.
// Legacy blit under the lock, formats as blitter surface values.
void rkrga_simple_cvt_api(void* src, int src_width, int src_height, int src_format, void* dst, int dst_width,
                          int dst_height, int dst_format);
// Foreground over background (32-bit RGBA, source-over) into the background.
// The unnamed integers are ignored. Return the library's status.
int rkrga_api_imblend(void* bg, int, int, int bg_width, int bg_height, void* fg, int, int, int fg_width, int fg_height,
                      int);
// The same into out (the background's size).
int rkrga_api_imcomposite(void* bg, int, int, int bg_width, int bg_height, void* fg, int, int, int fg_width,
                          int fg_height, int, void* out);
// Legacy two-source blit of the logo over the background into out.
int rkrga_api_add_logo_with_blend(void* bg, int, int, int bg_width, int bg_height, void* fg, int, int, int fg_width,
                                  int fg_height, int, void* out);
void drm_rga_test(void);
void print_rga_all_msg(void);

// Timing of the last dma-buf copy. Exported, but the library's own uses
// bind to its own definitions (protected): "end" is also the linker's name
// for the end of a program's data, which a program's linker may define and
// export in its place.
#define KV_OWN_DATA __attribute__((visibility("protected")))
extern KV_OWN_DATA struct timeval start;
extern KV_OWN_DATA struct timeval end;
extern KV_OWN_DATA int64_t usec1;
