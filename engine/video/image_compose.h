// Small picture operations on NV12 frames and OpenCV matrices: placing one
// NV12 picture into a larger frame, a caption, a green-screen key, a BMP
// reader and a planar-to-NV12 interleave.
#pragma once
#include <cstdint>
#include <opencv2/core.hpp>

#include "image_rect.h"

// Copies picture (an NV12 frame of rect's width x height) unscaled with its
// top-left corner at (x, y) of dst, cut at dst's right and bottom edges. 1
// placed, -1 refused (null argument, negative position, empty size, or a
// position outside dst). Give even x and y so that chroma pairs stay aligned.
int image_pip_4_nv12(uint8_t* dst, const uint8_t* picture, int dst_width, int dst_height, const _image_rect* rect);
int image_pip_4_nv12_v2(uint8_t* dst, const uint8_t* picture, int dst_width, int dst_height, const _image_rect* rect);

// Reads a picture, draws caption near its bottom-left corner and writes it
// to dst as NV12; width x height x 3 / 2, or 0 (no picture, odd size, no dst).
int image_add_osd(const char* path, const char* caption, uint8_t* dst);

// Keys the green of the foreground out and lays the rest over the
// background at rect's x and y (rect's size is not used), cut at the
// background's edges. Background pixels that no foreground pixel covers keep
// their exact values.
void image_chrome_key_process_v1(uint8_t* background, int bg_width, int bg_height, const uint8_t* foreground,
                                 int fg_width, int fg_height, const _image_rect* rect);

// An 8-bit (palette indices, one channel) or 24-bit (B, G, R) BMP file;
// an empty matrix for anything else or a damaged file.
cv::Mat image_read_BMP(const char* path);

// Planar 4:2:0 to NV12; the number of chroma pairs written.
int i420_to_nv12(const uint8_t* src, uint8_t* dst, int width, int height);
